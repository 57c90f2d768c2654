#!/usr/bin/env bash
# The installed tree and the Debian package, each made from a build tree
# as a user makes them:
#
#   install_test.sh tree BUILD_DIR SOURCE_DIR
#     cmake --install into a temporary prefix; the installed programs on the
#     installed example give what the build tree's give; every program has a
#     manual page that man renders without a warning; a small project of its
#     own builds against the installed package config and runs.
#   install_test.sh deb BUILD_DIR SOURCE_DIR
#     cpack -G DEB; its dependencies come from shlibdeps; dpkg-deb -x
#     unpacks it, and the unpacked programs run on the unpacked example.
set -euo pipefail

mode=$1
build=$(realpath "$2")
source=$(realpath "$3")
bin=$build/bin

work=$(mktemp -d "${TMPDIR:-/tmp}/quenmark-install.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
check_equal() { # what expected actual
  if [[ $2 != "$3" ]]; then
    fail "$1: expected '$2', got '$3'"
  fi
}

# Runs a program; its status, standard output and error in $work/run.*.
run() {
  local status=0
  "$@" >"$work/run.out" 2>"$work/run.err" || status=$?
  echo "$status" >"$work/run.status"
}
status() { cat "$work/run.status"; }

# A build without quenmark-snapshot (QUENMARK_BUILD_SNAPSHOT=OFF) checks the
# viewer, the generator and the library alone; one without the Python
# module (QUENMARK_BUILD_PYTHON=OFF) leaves it out, and so does a sanitizer
# tree.
have_snapshot=0
[[ -x $bin/quenmark-snapshot ]] && have_snapshot=1
# A sanitizer tree's module loads only into an interpreter started with the
# sanitizers' runtimes preloaded: its own tests run it so.
have_python=0
[[ -f $build/python/quenmark/__init__.py ]] && have_python=1
grep -q '^QUENMARK_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" && have_python=0
python=/usr/bin/python3

# What the package quenmark found on the path gives for an example: its
# nodes and arrays, and a digest of its picture.
python_report() { # site-folder example
  PYTHONPATH=$1 PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import hashlib, sys
import quenmark, quenmark.meshio
model = quenmark.read(sys.argv[1])
print(quenmark.__file__.startswith(sys.argv[2]), len(model.points),
      [(a.type, len(a.connectivity)) for a in model.arrays])
print(hashlib.sha256(quenmark.snapshot(sys.argv[1]).tobytes()).hexdigest())
' "$2" "$1"
}

# The build tree's package on the source example: the reference.
if ((have_python)); then
  python_reference=$(python_report "$build/python" "$source/examples/cantilever.model" 2>&1) ||
    fail "the build tree's package quenmark: $python_reference"
fi

# The package quenmark installed under root (a prefix or the unpacked
# package), in the interpreter's site folder there, on that example.
check_python() { # label root example
  ((have_python)) || return 0
  local sites=("$2"/lib/python3*/dist-packages)
  if [[ ! -f ${sites[0]}/quenmark/__init__.py ]]; then
    fail "$1: no package quenmark under $2/lib/python3*/dist-packages"
    return
  fi
  check_equal "$1 package quenmark" "$python_reference" "$(python_report "${sites[0]}" "$3" 2>&1)"
}

# The reference: the build tree's snapshot of the source example.
if ((have_snapshot)); then
  run "$bin/quenmark-snapshot" "$source/examples/cantilever.model" "$work/reference.png"
  check_equal "build tree's quenmark-snapshot status" 0 "$(status)"
  cp "$work/run.out" "$work/reference.out"
fi

# quenmark on a model, on a virtual display of its own, until its window
# shows; its standard output in the file out. False without a window.
viewer_lines() { # programs-bin model out
  local programs=$1 model=$2 out=$3
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  local xvfb=$!
  pids+=("$xvfb")
  exec 3>&-
  local display="" viewer found=0
  for _ in $(seq 100); do
    display=$(cat "$work/display")
    [[ -n $display ]] && break
    sleep 0.1
  done
  DISPLAY=":$display" "$programs/quenmark" "$model" >"$out" 2>"$work/viewer.err" &
  viewer=$!
  pids+=("$viewer")
  for _ in $(seq 200); do
    if xwininfo -display ":$display" -name Quenmark >/dev/null 2>&1; then
      found=1
      break
    fi
    kill -0 "$viewer" 2>/dev/null || break
    sleep 0.1
  done
  kill "$viewer" "$xvfb" 2>/dev/null || true
  wait "$viewer" "$xvfb" 2>/dev/null || true
  ((found)) || echo "no window titled Quenmark on :$display ($(cat "$work/viewer.err"))" >&2
  ((found))
}

# The loading lines of the build tree's own viewer on the source example.
viewer_lines "$bin" "$source/examples/cantilever.model" "$work/reference-viewer.out" ||
  fail "build tree's quenmark opens no window"

# Every program of the tree at prefix (bin/ and its example), on the example.
check_programs() { # label prefix-bin example
  local label=$1 programs=$2 example=$3
  for program in "$bin"/*; do
    [[ -x $programs/$(basename "$program") ]] || fail "$label: no $(basename "$program")"
  done

  if ((have_snapshot)); then
    run "$programs/quenmark-snapshot" "$example" "$work/$label.png"
    check_equal "$label quenmark-snapshot status" 0 "$(status)"
    cmp -s "$work/reference.out" "$work/run.out" ||
      fail "$label quenmark-snapshot: standard output differs from the build tree's"
    cmp -s "$work/reference.png" "$work/$label.png" ||
      fail "$label quenmark-snapshot: the picture differs from the build tree's"
  fi

  # every other program tells its name and the project's version
  local version
  version=$(sed -n 's/^project(Quenmark VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
  for program in "$programs"/*; do
    local name
    name=$(basename "$program")
    [[ $name == quenmark ]] && continue
    run "$program" --version
    check_equal "$label $name --version" "$name (Quenmark) $version" "$(cat "$work/run.out")"
  done

  # quenmark: any other argument count, status 0 and no output
  run "$programs/quenmark"
  check_equal "$label quenmark without argument: status" 0 "$(status)"
  check_equal "$label quenmark without argument: output" "" "$(cat "$work/run.out" "$work/run.err")"

  # quenmark-gen writes a grid that quenmark-snapshot draws
  run "$programs/quenmark-gen" QUAD 3 2 "$work/$label-grid.model"
  check_equal "$label quenmark-gen status" 0 "$(status)"
  if ((have_snapshot)); then
    run "$programs/quenmark-snapshot" "$work/$label-grid.model" "$work/$label-grid.png"
    check_equal "$label quenmark-snapshot on the grid: status" 0 "$(status)"
  fi

  if [[ -e $bin/quenmark-import ]]; then
    # a two-triangle Gmsh mesh in, a model file out
    cat >"$work/square.msh" <<'EOF'
$MeshFormat
2.2 0 8
$EndMeshFormat
$Nodes
4
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
$EndNodes
$Elements
2
1 2 0 1 2 3
2 2 0 1 3 4
$EndElements
EOF
    run "$programs/quenmark-import" "$work/square.msh" "$work/$label-square.model"
    check_equal "$label quenmark-import status" 0 "$(status)"
    if ((have_snapshot)); then
      run "$programs/quenmark-snapshot" "$work/$label-square.model" "$work/$label-square.png"
      check_equal "$label quenmark-snapshot on the import: status" 0 "$(status)"
    fi
  fi

  # the viewer's window on the example, and the same loading lines as the
  # build tree's viewer
  if viewer_lines "$programs" "$example" "$work/viewer.out"; then
    cmp -s "$work/reference-viewer.out" "$work/viewer.out" ||
      fail "$label quenmark: the loading lines differ from the build tree's"
  else
    fail "$label quenmark: no window titled Quenmark"
  fi
}

case $mode in
  tree)
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >"$work/install.log"
    check_programs installed "$prefix/bin" "$prefix/share/quenmark/cantilever.model"
    check_python installed "$prefix" "$prefix/share/quenmark/cantilever.model"

    # one manual page per program, each rendered without a warning
    for program in "$prefix"/bin/*; do
      name=$(basename "$program")
      page=$prefix/share/man/man1/$name.1
      if [[ ! -f $page ]]; then
        fail "no manual page for $name"
        continue
      fi
      warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
      check_equal "man --warnings -l $name.1" "" "$warnings"
      text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null)
      [[ $text == *"$name"* ]] || fail "$name.1 does not render its name"
    done

    # a project of its own on the installed library
    run cmake -S "$source/tests/install/consumer" -B "$work/consumer" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
    check_equal "consumer configure status" 0 "$(status)"
    [[ $(status) == 0 ]] || cat "$work/run.out" "$work/run.err" >&2
    run cmake --build "$work/consumer"
    check_equal "consumer build status" 0 "$(status)"
    [[ $(status) == 0 ]] || cat "$work/run.out" "$work/run.err" >&2
    run "$work/consumer/count_mesh" "$prefix/share/quenmark/cantilever.model"
    check_equal "consumer status" 0 "$(status)"
    # 10 x 2 x 2 HEX cells: 11 * 3 * 3 nodes, 2 * (20 + 20 + 4) outer faces,
    # 10 * 3 * 3 + 11 * 2 * 3 + 11 * 3 * 2 edges
    check_equal "consumer counts" "99 nodes, 40 elements, 88 outer faces, 222 edges" \
      "$(grep nodes, "$work/run.out" || true)"
    ;;
  deb)
    run cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package"
    check_equal "cpack status" 0 "$(status)"
    [[ $(status) == 0 ]] || cat "$work/run.out" "$work/run.err" >&2
    debs=("$work"/package/quenmark_*.deb)
    [[ -f ${debs[0]} ]] || {
      fail "cpack made no quenmark_*.deb"
      exit 1
    }
    deb=${debs[0]}
    check_equal "package name" quenmark "$(dpkg-deb -f "$deb" Package)"
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libglut; do
      [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
    done
    dpkg-deb -x "$deb" "$work/unpacked"
    root=$work/unpacked/usr
    for file in share/man/man1/quenmark.1 include/quenmark/model/node_ary.h \
      lib/cmake/Quenmark/QuenmarkConfig.cmake; do
      [[ -f $root/$file ]] || fail "the package lacks /usr/$file"
    done
    check_programs unpacked "$root/bin" "$root/share/quenmark/cantilever.model"
    if ((have_python)); then
      python_debs=("$work"/package/python3-quenmark_*.deb)
      if [[ -f ${python_debs[0]} ]]; then
        depends=$(dpkg-deb -f "${python_debs[0]}" Depends)
        [[ $depends == *python3-numpy* ]] || fail "python3-quenmark's Depends lacks python3-numpy"
        dpkg-deb -x "${python_debs[0]}" "$work/unpacked"
        check_python unpacked "$root" "$root/share/quenmark/cantilever.model"
      else
        fail "cpack made no python3-quenmark_*.deb"
      fi
    fi
    ;;
  *)
    echo "usage: install_test.sh tree|deb BUILD_DIR SOURCE_DIR" >&2
    exit 2
    ;;
esac

if ((failures > 0)); then
  echo "$failures failed" >&2
  exit 1
fi
echo "install_test.sh $mode: all checks passed"
