// The input of quenmark-import before Gmsh sees it: its format, told by
// the file's name; a check that it is a regular file; and one private copy,
// the only file Gmsh is ever given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/removal_on_signal.h"

// The mesh formats taken, each read by the Gmsh mesh reader that the
// extension of the private copy selects, or by VTK's reader for it: the
// VTK family (legacy .vtk too, where this build holds VTK's readers).
enum class InputFormat {
    Msh,
    Vtk,
    Unv,
    Nastran,
    Medit,
    Stl,
    P3d,
    Ply,
    Ply2,
    Vrml,
    Vtu,
    Pvtu,
    Vtm,
    Pvd,
    Exodus,
    Cgns,
    EnSight,
};

// The extensions taken by this build, for messages: ".msh, .vtk, ...".
extern const char* const kTakenExtensions;

// Whether VTK's readers read the format in this build (legacy .vtk goes to
// Gmsh in a build without them), and whether the format is of the VTK
// family at all.
bool ReadByVtk(InputFormat format);
bool IsVtkFamily(InputFormat format);

// Why this build does not read a format of the VTK family, for a line
// naming the file (empty when it reads it): the build option it lacks, or
// the reader the VTK it was built with lacks.
std::string VtkFormatMissing(InputFormat format);

// The format that the name's extension names, whatever its case (.STL and
// .stl alike); false when it names none of the taken formats.
bool InputFormatOfName(std::string_view path, InputFormat& format);

// The extension, lower case and without the dot, under which the private
// copy of an input of the format is given to Gmsh: the spelling its reader
// is chosen by ("nas" files are copied as "bdf", "vrml" as "wrl").
std::string_view CanonicalExtension(InputFormat format);

// A fresh folder of its own (mode 0700) under the temporary folder, removed
// with everything in it when the object ends, and with the files in it
// when a signal ends the program (field::CRemovalOnSignal).
class CPrivateFolder {
public:
    CPrivateFolder() = default;
    ~CPrivateFolder();
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    // Creates the folder under TMPDIR when that is an absolute path of a
    // folder this process may write, else under /tmp (with a line saying so
    // when verbose: a relative TMPDIR would name another folder once Gmsh's
    // process has moved into the private one). False after an "Error!-->"
    // line.
    bool Create(bool verbose = false);
    const std::string& Path() const { return path; }

private:
    std::string path;                                // empty when no folder was made
    std::optional<field::CRemovalOnSignal> removal;  // names path's buffer
};

// The size of an input: its bytes, and its content, the bytes with every
// run of blank characters (space, tab, newline, carriage return, vertical
// tab, form feed) counted as one. Gmsh's text readers pass over blanks, so
// that what it can be made to do grows with the content, not with padding.
struct InputSize {
    std::uint64_t bytes = 0;
    std::uint64_t content = 0;
};

// The content of text as InputSize counts it, carried on from a text that
// ended in a blank (afterBlank) and telling whether this one does.
std::uint64_t CountContent(std::string_view text, bool& afterBlank);

// How messages name a file being copied: quoted ("'p'") and as the object
// of an opening ("the input file 'p'"), both printable.
struct CopiedName {
    std::string quoted;
    std::string file;
};

// Opens path once (with openFlags besides reading), refuses anything but a
// regular file (a FIFO, a device, a folder, a link to one) before reading
// a byte, and copies what that one descriptor gives into a new file
// copyPath, bounded by the size the file had when opened. size grows by
// the bytes copied and their content. False after an "Error!-->" line
// naming the file as name says.
bool CopyRegularFile(const std::string& path, const CopiedName& name, int openFlags,
                     const std::string& copyPath, InputSize& size);

// Opens path once, refuses anything but a regular file (a FIFO, a device,
// a folder, a link to one) before reading a byte, and copies what that one
// descriptor gives into a new file copyPath. The copy is checked to begin
// as its format requires (a .msh file with a mesh header, since Gmsh runs
// any other .msh file as a script). size gets the bytes copied and their
// content. False after an "Error!-->" line naming path.
bool CopyInput(const std::string& path, InputFormat format, const std::string& copyPath,
               InputSize& size);
