// _quenmark: the libraries for the package quenmark. Files are read and
// written, and pictures drawn, without the GIL; the package turns what comes
// back into its Model, its errors and its arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "model/load.h"
#include "model/model_file.h"
#include "python/library_call.h"
#include "python/model_arrays.h"
#include "python/picture.h"
#include "scene/model_info.h"

namespace py = pybind11;
using pyquenmark::ModelHandle;
using pyquenmark::SharedModel;

namespace {

// The sentence for a load that ends at the view block's choice without a
// line of its own, kept by the reading thread.
thread_local std::string t_viewProblem;

void RememberViewProblem(const LoadedModel& model) { t_viewProblem = ViewChoiceProblem(model); }

// Reads the model file at path as the viewer loads it. On success the
// model's content (ModelContent), or with handle_only its handle under
// "model", else "error" (the last "Error!-->" line,
// or empty) and "sentence" (why the view block's choice failed, or empty);
// in both "transcript", the bytes the library wrote.
py::dict Read(const std::string& path, bool handleOnly)
{
    std::unique_ptr<LoadedModel> loaded;
    std::string transcript;
    bool read = false;
    {
        py::gil_scoped_release release;
        const field::CThreadCapture capture;
        t_viewProblem.clear();
        read = pyquenmark::RunCaptured([&] { loaded = LoadModel(path, &RememberViewProblem); });
        transcript = capture.TextUpToFatal();
    }
    py::dict result;
    if (read && handleOnly) {
        result["model"] = ModelHandle{pyquenmark::Share(std::move(loaded))};
    } else if (read) {
        result = pyquenmark::ModelContent(pyquenmark::Share(std::move(loaded)));
    } else {
        result["error"] = py::bytes(pyquenmark::LastErrorLine(transcript));
        result["sentence"] = py::str(t_viewProblem);
    }
    result["transcript"] = py::bytes(transcript);
    return result;
}

ModelHandle Build(const py::list& variables, const py::list& arrays, const py::tuple& view,
                  const py::bytes& label, std::int32_t kind)
{
    std::vector<pyquenmark::VariableArrays> vars;
    for (const py::handle item : variables) {
        const auto entry = item.cast<py::tuple>();
        vars.push_back({entry[0].cast<std::int64_t>(), entry[1].cast<std::string>(),
                        py::array::ensure(entry[2])});
        if (!vars.back().values) throw std::invalid_argument("a node variable is not an array");
    }
    std::vector<pyquenmark::ElementArrays> elems;
    for (const py::handle item : arrays) {
        const auto entry = item.cast<py::tuple>();
        elems.push_back({entry[0].cast<std::int64_t>(), entry[1].cast<std::string>(),
                         py::array::ensure(entry[2])});
        if (!elems.back().connectivity)
            throw std::invalid_argument("an element array is not an array");
    }
    pyquenmark::ViewArrays viewArrays{view[0].cast<std::int64_t>(), view[1].cast<std::int64_t>(),
                                      view[2].cast<std::int64_t>(), label.cast<std::string>(),
                                      kind};
    return ModelHandle{pyquenmark::BuildModel(vars, elems, viewArrays)};
}

// Writes the model to path; (true, 0, "") when it is in place, else false,
// the errno of the failure (0 when there was none) and the reason.
py::tuple Write(const ModelHandle& handle, const std::string& path)
{
    field::WriteFailure failure;
    bool written = false;
    {
        py::gil_scoped_release release;
        const field::CThreadCapture quiet;
        const LoadedModel& model = *handle.model;
        written = WriteModelFile(path, *model.nodes, *model.registry, *model.view, failure);
    }
    if (written) return py::make_tuple(true, 0, "");
    return py::make_tuple(false, failure.error, failure.text);
}

}  // namespace

PYBIND11_MODULE(_quenmark, m)
{
    m.doc() = "The Quenmark libraries for the package quenmark.";
    m.attr("version") = cli::ProjectVersion();
    py::class_<ModelHandle>(m, "_Model");
    m.def("read", &Read, py::arg("path"), py::arg("handle_only") = false);
    m.def("build", &Build, py::arg("variables"), py::arg("arrays"), py::arg("view"),
          py::arg("label"), py::arg("kind"));
    m.def("write", &Write, py::arg("model"), py::arg("path"));
    pyquenmark::AddPictures(m);
}
