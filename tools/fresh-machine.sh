#!/usr/bin/env bash
# Runs the README's commands as a new user would, on a fresh Debian 12: a
# minimal debootstrap chroot, the committed sources copied in, two
# cores (taskset), and times them. Needs root, debootstrap and Xvfb on this
# machine (the viewer's window opens on an Xvfb here, so the chroot gets no
# package that the scripts themselves do not install).
#
#   tools/fresh-machine.sh WORKDIR example    time run-example.sh to its first window
#   tools/fresh-machine.sh WORKDIR test       time test.sh
#   tools/fresh-machine.sh WORKDIR viewer     time the README's build of the viewer alone
#                                             and its tests, without EGL's headers, and
#                                             of quenmark-view without the snapshot
#   tools/fresh-machine.sh WORKDIR deb FILE   apt-get install ./FILE, run the programs
#
# QUENMARK_FRESH_REV picks the commit to copy (default HEAD), to compare with
# an earlier one; QUENMARK_FRESH_CORES the cores (default 0,1).
# WORKDIR/base is the bootstrapped system, made once and copied for each run
# into WORKDIR/run-MODE, which is left behind for a look (and replaced by the
# next run of the same mode).
set -euo pipefail

work=$(realpath -m "$1")
mode=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cores=${QUENMARK_FRESH_CORES:-0,1}

if [[ ! -d $work/base ]]; then
  mkdir -p "$work"
  debootstrap --variant=minbase bookworm "$work/base.tmp" >"$work/debootstrap.log"
  mv "$work/base.tmp" "$work/base"
fi

root=$work/run-$mode
mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; --i)); do
    umount "${mounts[i]}" || umount -l "${mounts[i]}"
  done
  if [[ -n ${xvfb_pid:-} ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

bind() {
  mkdir -p "$root$1"
  mount --bind "$1" "$root$1"
  mounts+=("$root$1")
}

# a fresh copy; never remove a tree that still has something mounted in it
if findmnt -rn -o TARGET | grep -q "^$root/"; then
  echo "fresh-machine.sh: something is still mounted under $root" >&2
  exit 1
fi
rm -rf "$root"
cp -a "$work/base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/proc"
mount -t proc proc "$root/proc"
mounts+=("$root/proc")
bind /dev
bind /dev/pts
# The viewer's window opens on an Xvfb of this machine in modes example and
# deb. The others run their own Xvfb in the chroot, which must not share
# this machine's socket folder: a server there could take the name of a
# display that runs here.
if [[ $mode == example || $mode == deb ]]; then
  bind /tmp/.X11-unix
fi

in_chroot() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
# seconds from start to the last line of the chroot's dpkg log: the end of
# the package installation
apt_seconds() {
  local last
  last=$(tail -n 1 "$root/var/log/dpkg.log" | cut -d' ' -f1,2)
  awk -v a="$1" -v b="$(date -d "$last" +%s)" 'BEGIN { printf "%.0f", b - a }'
}
# An Xvfb of this machine on a free display, for the viewer in the chroot.
start_xvfb() {
  display=99
  while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
}
packages() { in_chroot dpkg-query -W -f='${Status}\n' | grep -c "install ok installed"; }

case $mode in
  example | test | viewer)
    mkdir -p "$root/root/quenmark"
    git -C "$source_dir" archive "${QUENMARK_FRESH_REV:-HEAD}" | tar -x -C "$root/root/quenmark"
    ;;
esac

before=$(packages)
case $mode in
  example)
    start_xvfb
    start=$(now)
    in_chroot DISPLAY=":$display" taskset -c "$cores" bash /root/quenmark/tools/run-example.sh \
      >"$work/example.log" 2>&1 &
    viewer=$!
    until xwininfo -display ":$display" -name Quenmark >/dev/null 2>&1; do
      if ! kill -0 "$viewer" 2>/dev/null; then
        echo "run-example.sh ended before a window opened; see $work/example.log" >&2
        exit 1
      fi
      sleep 0.2
    done
    total=$(since "$start")
    apt=$(apt_seconds "${start%.*}")
    echo "run-example.sh: window after ${total} s (packages installed after about ${apt} s;" \
      "$before packages before, $(packages) after) on cores $cores"
    kill "$viewer" 2>/dev/null || true
    wait "$viewer" 2>/dev/null || true
    ;;
  test)
    start=$(now)
    status=0
    in_chroot taskset -c "$cores" bash /root/quenmark/tools/test.sh >"$work/test.log" 2>&1 ||
      status=$?
    total=$(since "$start")
    apt=$(apt_seconds "${start%.*}")
    echo "test.sh: status $status after ${total} s (packages installed after about ${apt} s;" \
      "$before packages before, $(packages) after) on cores $cores"
    exit "$status"
    ;;
  viewer)
    # The README's commands for the viewer alone with its tests. Debian's
    # freeglut3-dev brings EGL's headers (libegl-dev, through libglvnd-dev);
    # they are taken away before the build, so that nothing of it can use
    # them, as libpng's and Gmsh's are never installed.
    start=$(now)
    status=0
    in_chroot taskset -c "$cores" bash -c '
      set -euo pipefail
      cd /root/quenmark
      bash tools/install-deps.sh viewer test package
      dpkg --purge --force-depends libegl-dev
      for package in libegl-dev libpng-dev libgmsh-dev; do
        if dpkg-query -W -f="\${Status}" $package 2>/dev/null | grep -q "install ok installed"; then
          echo "fresh-machine.sh: $package is installed" >&2
          exit 1
        fi
      done
      if [[ -e /usr/include/EGL/egl.h || -e /usr/include/png.h || -e /usr/include/gmsh.h ]]; then
        echo "fresh-machine.sh: EGL, libpng or Gmsh headers are there" >&2
        exit 1
      fi
      cmake --preset viewer-tests
      cmake --build --preset viewer-tests -j "$(nproc)"
      ctest --preset viewer-tests -j "$(nproc)"
      # quenmark-view without the snapshot: libpng, still no EGL
      bash tools/install-deps.sh view
      cmake --preset view-alone
      cmake --build --preset view-alone -j "$(nproc)"
      if [[ -e /usr/include/EGL/egl.h ]] || ldd build/view-alone/bin/quenmark-view | grep -q libEGL; then
        echo "fresh-machine.sh: quenmark-view was built with EGL" >&2
        exit 1
      fi
    ' >"$work/viewer.log" 2>&1 || status=$?
    total=$(since "$start")
    apt=$(apt_seconds "${start%.*}")
    echo "viewer build and tests: status $status after ${total} s (packages installed after" \
      "about ${apt} s; $before packages before, $(packages) after) on cores $cores;" \
      "$(grep -o "[0-9]*% tests passed.*" "$work/viewer.log" || echo "no test summary")"
    exit "$status"
    ;;
  deb)
    deb=$(realpath "$3")
    cp "$deb" "$root/root/"
    name=$(basename "$deb")
    start=$(now)
    in_chroot bash -c "cd /root && apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
      apt-get install -y ./$name" >"$work/deb.log" 2>&1
    echo "apt-get install ./$name: $(since "$start") s, $before packages before, $(packages) after"
    # the programs, each on the installed example
    in_chroot bash -c '
      set -e
      cd /tmp
      for program in quenmark quenmark-view quenmark-snapshot quenmark-import quenmark-gen; do
        command -v $program
      done
      for program in quenmark-view quenmark-snapshot quenmark-import quenmark-gen; do
        $program --version
      done
      quenmark; echo "quenmark with no argument: status $?"
      quenmark-gen QUAD 2 2 grid.model && echo "quenmark-gen: status 0"
      quenmark-snapshot /usr/share/quenmark/cantilever.model cantilever.png
      echo "quenmark-snapshot: status $?, $(stat -c %s cantilever.png) bytes of PNG"
      printf "%s\n" "\$MeshFormat" "2.2 0 8" "\$EndMeshFormat" "\$Nodes" 3 "1 0 0 0" "2 1 0 0" \
        "3 0 1 0" "\$EndNodes" "\$Elements" 1 "1 2 0 1 2 3" "\$EndElements" >tri.msh
      quenmark-import tri.msh tri.model && echo "quenmark-import: status 0"
      quenmark-snapshot tri.model tri.png >/dev/null && echo "quenmark-snapshot on it: status 0"
      dpkg -L quenmark | grep -c "/man1/" | sed "s/$/ manual pages installed/"
    '
    start_xvfb
    sleep 1
    in_chroot DISPLAY=":$display" quenmark /usr/share/quenmark/cantilever.model \
      >"$work/deb-viewer.log" 2>&1 &
    viewer=$!
    for _ in $(seq 50); do
      xwininfo -display ":$display" -name Quenmark >/dev/null 2>&1 && break
      sleep 0.2
    done
    if xwininfo -display ":$display" -name Quenmark >/dev/null 2>&1; then
      echo "quenmark: window \"Quenmark\" open on the installed example"
    else
      echo "quenmark: no window; see $work/deb-viewer.log" >&2
    fi
    kill "$viewer" 2>/dev/null || true
    wait "$viewer" 2>/dev/null || true
    ;;
  *)
    echo "usage: tools/fresh-machine.sh WORKDIR example|test|viewer|deb FILE" >&2
    exit 2
    ;;
esac
