#!/usr/bin/env bash
# The library as an application meets it: installed into a scratch prefix,
# a small consumer built through the CMake package and through pkg-config,
# the README's short program and the complete example program built as the
# documentation says and run against the test front, directly and through
# a relay that cuts their first session. Each step is one test; the
# install is their shared fixture.
#   check_install.sh install BUILD_DIR WORK [CMAKE]
#   check_install.sh manifest BUILD_DIR WORK
#   check_install.sh find-package WORK CMAKE CXX CONSUMER_DIR
#   check_install.sh pkg-config WORK CXX CONSUMER_SOURCE
#   check_install.sh readme WORK CXX README FRONT_PROGRAM
#   check_install.sh readme-lost-session WORK CXX README FRONT_PROGRAM RELAY_PROGRAM POINT
#   check_install.sh readme-steps WORK CMAKE CXX README CMAKE_DOC FRONT_PROGRAM
#   check_install.sh readme-cmake-steps WORK CMAKE CXX README CMAKE_DOC FRONT_PROGRAM
#   check_install.sh example WORK CXX SOURCE FRONT_PROGRAM
#   check_install.sh example-lost-session WORK CXX SOURCE FRONT_PROGRAM RELAY_PROGRAM POINT
#   check_install.sh example-cmake WORK CMAKE CXX SOURCE CMAKE_DOC FRONT_PROGRAM
#   check_install.sh tls-trust WORK CXX SOURCE
#   check_install.sh cleanup WORK
# README and CMAKE_DOC are the pages whose marked blocks are the program,
# the steps (README) and the CMake project (CMAKE_DOC).
set -euo pipefail

fail() {
  echo "check_install: $*" >&2
  exit 1
}

step=$1
shift
case $step in
  install | manifest) work=$(realpath -m "$2") ;;
  *) work=$(realpath -m "$1") ;;
esac
prefix=$work/prefix
# Beside the work directory, which the install starts afresh.
saved_manifest=$work.manifest
# The test front a step started (start_test_front), stopped when it ends.
front_pid=""

# The pkg-config search path of the scratch install only.
use_pkg_config() {
  local pc
  pc=$(find "$prefix" -name quarnqbnc.pc -print -quit)
  [ -n "$pc" ] || fail "no quarnqbnc.pc under $prefix"
  PKG_CONFIG_PATH=$(dirname "$pc")
  export PKG_CONFIG_PATH
  # The paths it gives must lead into the prefix, whatever prefix the
  # library was configured with.
  local named
  named=$(realpath -m "$(pkg-config --variable=prefix quarnqbnc)")
  [ "$named" = "$prefix" ] || fail "pkg-config names the prefix $named, not $prefix"
}

# Runs a program and checks it loads the installed library.
check_links_to_prefix() {
  local loaded
  loaded=$(ldd "$1" | sed -n 's/^\s*libquarnqbnc\.so[^ ]* => \([^ ]*\).*/\1/p')
  [ -n "$loaded" ] || fail "$1 does not load libquarnqbnc"
  case $(realpath "$loaded") in
    "$prefix"/*) ;;
    *) fail "$1 loads $loaded, not the library under $prefix" ;;
  esac
}

# Writes the code block of LANGUAGE after the MARKER line of the page
# PAGE to FILE.
readme_block() {
  local readme=$1 marker=$2 language=$3 file=$4
  awk -v marker="<!-- $marker -->" -v fence="\`\`\`$language" \
      '$0 == marker { marked = 1; next }
       marked && $0 == fence { inside = 1; next }
       inside && /^```$/ { exit }
       inside { print }' "$readme" >"$file"
  [ -s "$file" ] || fail "no $language block after the $marker marker in $readme"
}

# Writes the indented shell block after the README's MARKER line to FILE,
# its indent taken off. Only blank lines and one fenced block may come
# between the marker and the block.
readme_indented_block() {
  local readme=$1 marker=$2 file=$3
  awk -v marker="<!-- $marker -->" '
    $0 == marker { marked = 1; next }
    !marked { next }
    fence { if ($0 ~ /^```$/) fence = 0; next }
    /^    / { inside = 1; for (; held > 0; held--) print ""; print substr($0, 5); next }
    /^[ \t]*$/ { held += inside; next }
    inside { exit }
    /^```/ && !fenced { fence = fenced = 1; next }
    { exit }' "$readme" >"$file"
  [ -s "$file" ] || fail "no indented block after the $marker marker in $readme"
}

# Runs the README's shell steps (the script STEPS) as they stand: from a
# clone whose build/qbnc_test_front is FRONT_PROGRAM, with HOME in OUT, and
# the compiler and CMake this build was configured with as c++ and cmake.
# The steps' front takes a fixed port, so they run in a network namespace
# of their own, and a PID namespace where one can be made, so nothing they
# start outlives them. Their output goes to OUT/steps.log. Exits 77 when no
# network namespace can be made.
run_readme_steps() {
  local out=$1 steps=$2 front_program=$3 cxx=$4 cmake_program=$5 namespace="" options status=0
  mkdir -p "$out/clone/build" "$out/bin"
  ln -s "$(realpath "$front_program")" "$out/clone/build/qbnc_test_front"
  printf '#!/bin/sh\nexec "%s" "$@"\n' "$cxx" >"$out/bin/c++"
  printf '#!/bin/sh\nexec "%s" "$@"\n' "$cmake_program" >"$out/bin/cmake"
  chmod +x "$out/bin/c++" "$out/bin/cmake"
  command -v ip >/dev/null || { echo "no ip command to bring up a namespace's loopback: skipped"; exit 77; }
  for options in -npf -rnpf -n -rn; do
    if unshare "$options" -- ip link set lo up 2>/dev/null; then
      namespace=$options
      break
    fi
  done
  [ -n "$namespace" ] || {
    echo "no network namespace of its own (unshare -n or -rn): the steps' fixed port would not be private: skipped"
    exit 77
  }
  echo "the steps, in unshare $namespace:"
  cat "$steps"
  # shellcheck disable=SC2016
  timeout -k 5 100 unshare "$namespace" -- env HOME="$out/home" PATH="$out/bin:$PATH" \
    bash -c 'ip link set lo up && cd "$1" && exec bash "$2"' steps "$out/clone" "$steps" >"$out/steps.log" 2>&1 ||
    status=$?
  echo "the steps ended with status $status"
  grep -qx 'done' "$out/steps.log" || { cat "$out/steps.log"; fail "the README's program did not end with done"; }
  grep -qF "test front stops after 1 order(s)" "$out/steps.log" ||
    { cat "$out/steps.log"; fail "the stop line did not say the front stops after 1 order(s)"; }
}

# Builds OUT/app.cpp into OUT/app with the documentation's pkg-config
# line and warnings as errors.
build_program() {
  local out=$1 cxx=$2
  use_pkg_config
  # shellcheck disable=SC2046
  (cd "$out" && "$cxx" -std=c++17 -Wall -Wextra -Woverloaded-virtual -Werror app.cpp $(pkg-config --cflags --libs quarnqbnc) \
    -Wl,-rpath,"$(pkg-config --variable=libdir quarnqbnc)" -o app)
  check_links_to_prefix "$out/app"
}

# Builds the README's program (the code block after its readme-program
# marker) into OUT/app.
build_readme_program() {
  readme_block "$3" readme-program cpp "$1/app.cpp"
  build_program "$1" "$2"
}

# Builds the program SOURCE into OUT/app.
build_example_program() {
  cp "$3" "$1/app.cpp"
  build_program "$1" "$2"
}

# The CMake project of the page CMAKE_DOC around OUT/source/app.cpp, built
# into OUT/build with warnings as errors.
build_cmake_project() {
  local out=$1 cmake_program=$2 cxx=$3 cmake_doc=$4
  readme_block "$cmake_doc" readme-cmake cmake "$out/source/CMakeLists.txt"
  "$cmake_program" -S "$out/source" -B "$out/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Woverloaded-virtual -Werror" >"$out/build.log" 2>&1 ||
    { cat "$out/build.log"; fail "the CMake project of $cmake_doc did not configure"; }
  "$cmake_program" --build "$out/build" >>"$out/build.log" 2>&1 ||
    { cat "$out/build.log"; fail "the CMake project of $cmake_doc did not build"; }
  check_links_to_prefix "$out/build/app"
}

# What the README's program says when it stops rather than order twice.
readme_lost_line="session lost before the order's notice: not sent again"

# shellcheck source=SCRIPTDIR/../demo/cutting_relay_run.sh
. "$(dirname "$0")/../demo/cutting_relay_run.sh"

case $step in
  install)
    build=$1
    cmake_program=${3:-cmake}
    rm -rf "$work"
    mkdir -p "$work"
    # Every install writes the build tree's manifest, which is the record of
    # the user's own install (and what uninstalling it reads): it is kept
    # aside and put back as it was.
    manifest=$build/install_manifest.txt
    rm -f "$saved_manifest" "$saved_manifest.absent"
    if [ -f "$manifest" ]; then cp -p "$manifest" "$saved_manifest"; else : >"$saved_manifest.absent"; fi
    installed=0
    "$cmake_program" --install "$build" --prefix "$prefix" >"$work/install.log" || installed=$?
    if [ -f "$saved_manifest" ]; then cp -p "$saved_manifest" "$manifest"; else rm -f "$manifest"; fi
    [ "$installed" -eq 0 ] || { cat "$work/install.log"; fail "install failed"; }
    for file in include/QuarnQbncUserApi.h include/QuarnQbncTraderApi.h include/QuarnQbncUserApiStruct.h; do
      [ -f "$prefix/$file" ] || fail "$file was not installed"
    done
    [ -n "$(find "$prefix" -name 'libquarnqbnc.so.1' -print -quit)" ] || fail "no libquarnqbnc.so.1 installed"
    [ -n "$(find "$prefix" -name quarnqbncConfig.cmake -print -quit)" ] || fail "no CMake package config installed"
    ;;

  manifest)
    # The build tree's manifest as it was before the scratch install.
    manifest=$1/install_manifest.txt
    if [ -f "$saved_manifest.absent" ]; then
      [ ! -e "$manifest" ] || fail "the scratch install left $manifest, which was not there before"
    else
      [ -f "$saved_manifest" ] || fail "the install step kept no copy of $manifest"
      cmp -s "$saved_manifest" "$manifest" || fail "the scratch install changed $manifest"
    fi
    ;;

  find-package)
    cmake_program=$2
    cxx=$3
    source=$4
    out=$work/find-package
    rm -rf "$out"
    # As on a machine without OpenSSL's development files: the package
    # must not need them.
    "$cmake_program" -S "$source" -B "$out" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON >"$work/find-package.log" 2>&1 ||
      { cat "$work/find-package.log"; fail "configure failed"; }
    found=$(sed -n 's/^quarnqbnc_DIR:PATH=//p' "$out/CMakeCache.txt")
    case $(realpath -m "$found") in
      "$prefix"/*) ;;
      *) fail "find_package found $found, not the package under $prefix" ;;
    esac
    "$cmake_program" --build "$out" >>"$work/find-package.log" 2>&1 || { cat "$work/find-package.log"; fail "build failed"; }
    check_links_to_prefix "$out/consumer"
    # The imported target names the installed include directory once.
    includes=$(sed -n 's/^ *INTERFACE_INCLUDE_DIRECTORIES "\(.*\)"$/\1/p' "$found/quarnqbncTargets.cmake")
    # shellcheck disable=SC2016
    [ "$includes" = '${_IMPORT_PREFIX}/include' ] || fail "the imported target's include directories are \"$includes\""
    mkdir -p "$out/flow"
    "$out/consumer" "$out/flow/"
    ;;

  pkg-config)
    cxx=$2
    source=$3
    out=$work/pkg-config
    rm -rf "$out"
    mkdir -p "$out/flow"
    use_pkg_config
    # shellcheck disable=SC2046
    "$cxx" -std=c++17 -Wall -Wextra -Werror "$source" $(pkg-config --cflags --libs quarnqbnc) \
      -Wl,-rpath,"$(pkg-config --variable=libdir quarnqbnc)" -o "$out/consumer"
    check_links_to_prefix "$out/consumer"
    "$out/consumer" "$out/flow/"
    ;;

  readme | example)
    # The program twice against the test front, in the same directory. The
    # README's places its order and ends at its notice each time; the
    # complete program's second run resumes the private topic from the
    # count the first one left in the flow path.
    cxx=$2
    source=$3
    front_program=$4
    out=$work/$step
    rm -rf "$out"
    mkdir -p "$out/run"
    if [ "$step" = readme ]; then build_readme_program "$out" "$cxx" "$source"; else build_example_program "$out" "$cxx" "$source"; fi
    trap 'kill "$front_pid" 2>/dev/null || true; wait "$front_pid" 2>/dev/null || true' EXIT
    start_test_front "$front_program" "$out/front.log"
    for run in 1 2; do
      echo "run $run against $front_location"
      log=$out/run$run.log
      (cd "$out/run" && ../app "$front_location") >"$log" || { cat "$log"; fail "run $run of $source failed"; }
      cat "$log"
      grep -qx done "$log" || fail "run $run of $source did not end with done"
      if [ "$step" = readme ]; then
        grep -q '^order 1: status 3 accepted$' "$log" || fail "run $run did not print its order's notice"
        continue
      fi
      for file in DialogRsp QueryRsp TradingDay Private; do
        [ "$(stat -c %s "$out/run/$file.con")" = 6 ] || fail "$file.con is not six bytes after run $run"
      done
      count=$(od -An -tu1 -j2 -N4 "$out/run/Private.con" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
      [ "$count" = "$run" ] || fail "Private.con counts $count after run $run"
    done
    ;;

  readme-lost-session | example-lost-session)
    # The program's first session is lost at POINT (see cutting_relay.cpp),
    # so the library reconnects it. The complete program logs in again and
    # must still place its order once, and get its market data in the
    # second session; the README's either completes or says that its
    # session was lost with its order and ends with status 1, and the front
    # never has its order twice.
    cxx=$2
    source=$3
    front_program=$4
    relay_program=$5
    point=$6
    out=$work/$step-$point
    rm -rf "$out"
    mkdir -p "$out/run"
    if [ "$step" = readme-lost-session ]; then
      build_readme_program "$out" "$cxx" "$source"
      relay_run_at_most_once "$front_program" "$relay_program" "$out/run" "$point" "$readme_lost_line" ../app
    else
      build_example_program "$out" "$cxx" "$source"
      relay_run "$front_program" "$relay_program" "$out/run" "$point" ../app
      grep -qx done "$out/run/client.log" || fail "$source did not end with done"
    fi
    ;;

  example-cmake)
    # The documentation's CMake project, as it stands, around the program.
    cmake_program=$2
    cxx=$3
    source=$4
    cmake_doc=$5
    front_program=$6
    out=$work/example-cmake
    rm -rf "$out"
    mkdir -p "$out/source" "$out/run"
    cp "$source" "$out/source/app.cpp"
    build_cmake_project "$out" "$cmake_program" "$cxx" "$cmake_doc"
    trap 'kill "$front_pid" 2>/dev/null || true; wait "$front_pid" 2>/dev/null || true' EXIT
    start_test_front "$front_program" "$out/front.log"
    (cd "$out/run" && ../build/app "$front_location") || fail "the program of the CMake project failed"
    ;;

  readme-steps | readme-cmake-steps)
    # The README's steps as they stand: the README's program saved as
    # app.cpp in ~/qbnc-app, built with the README's line, and run with its
    # default front against the front the steps start, which the last line
    # stops. Of their text only /opt/quarnqbnc changes, to the install's
    # prefix. readme-cmake-steps builds it with the CMake project and its
    # lines (of CMAKE_DOC) instead, where the steps build and run it.
    cmake_program=$2
    cxx=$3
    readme=$4
    cmake_doc=$5
    front_program=$6
    out=$work/$step
    rm -rf "$out"
    app=$out/home/qbnc-app
    mkdir -p "$app"
    readme_block "$readme" readme-program cpp "$app/app.cpp"
    readme_indented_block "$readme" readme-steps "$out/steps.txt"
    if [ "$step" = readme-steps ]; then
      program=$app/app
      sed "s|/opt/quarnqbnc|$prefix|g" "$out/steps.txt" >"$out/steps.sh"
    else
      program=$app/build/app
      readme_block "$cmake_doc" readme-cmake cmake "$app/CMakeLists.txt"
      readme_indented_block "$cmake_doc" readme-cmake "$out/cmake-steps.txt"
      # The compile line and its continuations out, the CMake lines where
      # the program ran.
      awk -v cmake_steps="$out/cmake-steps.txt" '
        continued { continued = /\\$/; next }
        /^c\+\+ / { continued = /\\$/; dropped++; next }
        /^\.\/app( |$)/ { while ((getline line <cmake_steps) > 0) print line; ran++; next }
        { print }
        END { if (dropped != 1 || ran != 1) exit 1 }' "$out/steps.txt" | sed "s|/opt/quarnqbnc|$prefix|g" >"$out/steps.sh" ||
        fail "the steps have no single compile line and ./app line to put the CMake lines in place of"
    fi
    run_readme_steps "$out" "$out/steps.sh" "$front_program" "$cxx" "$cmake_program"
    check_links_to_prefix "$program"
    ;;

  tls-trust)
    # The README's word on TLS trust: the system's store by default, or the
    # file or directory that SSL_CERT_FILE or SSL_CERT_DIR name in the
    # environment the program starts with.
    cxx=$2
    source=$3
    out=$work/tls-trust
    rm -rf "$out"
    mkdir -p "$out/flow" "$out/certs"
    command -v openssl >/dev/null || { echo "openssl is missing: skipped"; exit 77; }
    use_pkg_config
    # shellcheck disable=SC2046
    "$cxx" -std=c++17 -Wall -Wextra -Werror "$source" $(pkg-config --cflags --libs quarnqbnc) \
      -Wl,-rpath,"$(pkg-config --variable=libdir quarnqbnc)" -o "$out/tls_trust"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/key.pem" -out "$out/cert.pem" -days 2 \
      -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1 || fail "no test certificate"
    cp "$out/cert.pem" "$out/certs/"
    openssl rehash "$out/certs" || fail "openssl rehash failed"

    # s_server ends at the end of its input: a pipe held open keeps it on.
    mkfifo "$out/server.in"
    openssl s_server -accept 127.0.0.1:0 -cert "$out/cert.pem" -key "$out/key.pem" >"$out/server.log" 2>&1 <"$out/server.in" &
    server=$!
    exec 3>"$out/server.in"
    trap 'exec 3>&-; kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
    port=""
    for _ in $(seq 100); do
      port=$(sed -n 's/^ACCEPT 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out/server.log")
      [ -n "$port" ] && break
      sleep 0.1
    done
    [ -n "$port" ] || fail "openssl s_server did not start"
    location=ssl://127.0.0.1:$port

    result=$(env -u SSL_CERT_DIR SSL_CERT_FILE="$out/cert.pem" "$out/tls_trust" "$location" "$out/flow/" 10000 | tail -n 1)
    [ "$result" = connected ] || fail "SSL_CERT_FILE: $result"
    result=$(env -u SSL_CERT_FILE SSL_CERT_DIR="$out/certs" "$out/tls_trust" "$location" "$out/flow/" 10000 | tail -n 1)
    [ "$result" = connected ] || fail "SSL_CERT_DIR: $result"
    # The system's store does not know the certificate: the handshake fails
    # and the next attempt would come only after 5 s.
    result=$(env -u SSL_CERT_FILE -u SSL_CERT_DIR "$out/tls_trust" "$location" "$out/flow/" 2000 | tail -n 1)
    [ "$result" = "not connected" ] || fail "the system's store vouched for a certificate made by the test"
    ;;

  cleanup)
    rm -rf "$work" "$saved_manifest" "$saved_manifest.absent"
    ;;

  *)
    fail "unknown step $step"
    ;;
esac
