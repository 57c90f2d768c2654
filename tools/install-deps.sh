#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# when they are missing. Runs apt-get as root (or through sudo).
#
#   tools/install-deps.sh [GROUP...]     (no group: every group)
#
# Each group is what one part of the tree needs beyond the others; a first
# run of the viewer needs only "viewer".
set -euo pipefail

# Build and run quenmark: compiler, CMake, OpenGL, freeglut and Mesa, and
# oneTBB for the threads that read and assemble large models.
group_viewer=(
  cmake g++ make pkg-config
  freeglut3-dev libgl-dev libgl1-mesa-dri libglx-mesa0 libtbb-dev
)
# quenmark-snapshot: EGL (Mesa's surfaceless platform) and libpng.
group_snapshot=(libegl-dev libegl-mesa0 libpng-dev)
# quenmark-view built without quenmark-snapshot: libpng for its saved window.
group_view=(libpng-dev)
# quenmark-import: the Gmsh library, and libseccomp to confine the process that runs it.
group_import=(libgmsh-dev libseccomp-dev)
# The test suite and the benchmarks: GoogleTest, Google Benchmark, a virtual
# X server and an X client with XTest for synthetic input, man to check the
# manual pages, hyperfine for the first-frame comparison.
group_test=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils libx11-dev libxtst-dev
  man-db groff-base hyperfine
)
# The fuzzers: clang with libFuzzer and the sanitizer runtimes.
group_fuzz=(clang libclang-rt-14-dev)
# The Debian package: cpack's dependency search (dpkg-shlibdeps, file).
group_package=(dpkg-dev file)
# The ParaView reader plugin and its tests: ParaView 5.11 with its Python
# (pvpython, pvbatch) and MPI. Debian's paraview-dev leaves out development
# packages that its CMake package config looks for: MPI's, double-conversion's
# and lz4's; GLEW's for the VTK comparison of the benchmarks, built on
# ParaView's VTK (Debian's own, libvtk9-dev, cannot be installed beside
# ParaView's Python). quenmark-import's VTK readers (Exodus II, CGNS) need
# netCDF's and HDF5's development packages besides, which VTK's package
# config looks for.
group_paraview=(
  paraview paraview-dev python3-paraview python3-numpy openmpi-bin
  libopenmpi-dev libdouble-conversion-dev liblz4-dev libglew-dev
  libnetcdf-dev libhdf5-openmpi-dev
)

# The Python module quenmark and its tests: pybind11 and the headers of
# Debian's own Python 3, NumPy, meshio (whose format the module registers)
# and pytest.
group_python=(pybind11-dev python3-dev python3-numpy python3-meshio python3-pytest)

all_groups=(viewer snapshot view import test fuzz package paraview python)

groups=("$@")
if ((${#groups[@]} == 0)); then
  groups=("${all_groups[@]}")
fi

packages=()
for group in "${groups[@]}"; do
  if ! declare -p "group_$group" >/dev/null 2>&1; then
    echo "install-deps.sh: unknown group '$group' (groups: ${all_groups[*]})" >&2
    exit 2
  fi
  declare -n list="group_$group"
  packages+=("${list[@]}")
  unset -n list
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
run_as_root=()
if [[ $(id -u) -ne 0 ]]; then
  run_as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -qq
"${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
