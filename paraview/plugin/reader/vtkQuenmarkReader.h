// The ParaView (VTK) reader of Quenmark model files: one element array of
// the file as an unstructured grid, read by the model library. It answers
// piece requests: each process reads its share of the elements, one layer
// of ghost cells on request, and only the nodes they use.
//
// The class follows VTK's conventions (vtk prefix, New, the type macros),
// which ParaView's wrapping and proxy machinery rely on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuenmarkModelReaderModule.h"  // export macro
#include "vtkUnstructuredGridAlgorithm.h"

class vtkStringArray;

class QUENMARKMODELREADER_EXPORT vtkQuenmarkReader : public vtkUnstructuredGridAlgorithm {
public:
    static vtkQuenmarkReader* New();
    vtkTypeMacro(vtkQuenmarkReader,
                 vtkUnstructuredGridAlgorithm) void PrintSelf(ostream& os,
                                                              vtkIndent indent) override;

    vtkSetStringMacro(FileName);
    vtkGetStringMacro(FileName);

    // The element array to read: "view block" (or any text that does not
    // begin with an id) for the one the view block names, else the id the
    // text begins with, as the entries of GetElementArrayList do.
    vtkSetStringMacro(ElementArray);
    vtkGetStringMacro(ElementArray);

    // "view block", then one entry per element array of the file:
    // "ID: TYPE, N elements". Filled by RequestInformation.
    vtkStringArray* GetElementArrayList();

protected:
    vtkQuenmarkReader();
    ~vtkQuenmarkReader() override;

    int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
                           vtkInformationVector* outputVector) override;
    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;

private:
    vtkQuenmarkReader(const vtkQuenmarkReader&) = delete;
    void operator=(const vtkQuenmarkReader&) = delete;

    // Hands the "Error!-->" lines of a failed read to the error output.
    void ReportErrors(const std::vector<std::string>& lines);

    char* FileName = nullptr;
    char* ElementArray = nullptr;
    vtkStringArray* ElementArrayList = nullptr;

    // The file the list was made from, to read it again only when it
    // changed.
    std::string InfoFile;
    std::int64_t InfoSize = -1;
    std::int64_t InfoTime = -1;
};
