#include <vtkXMLUnstructuredGridReader.h>

int main()
{
    vtkXMLUnstructuredGridReader::New()->Delete();
    return 0;
}
