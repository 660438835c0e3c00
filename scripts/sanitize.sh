#!/usr/bin/env bash
# Builds the tests with the compiler's sanitizers and runs them under CTest.
# Usage: scripts/sanitize.sh [asan|tsan|all] [extra ctest arguments]   (default: all)
#   asan  AddressSanitizer with UndefinedBehaviorSanitizer and leak checks: every
#         test, the integration tests running the instrumented quorvel binary.
#   tsan  ThreadSanitizer: the tests labelled concurrency or integration.
# Environment:
#   QUORVEL_ASAN_BUILD_DIR  build directory of asan (default: build-asan)
#   QUORVEL_TSAN_BUILD_DIR  build directory of tsan (default: build-tsan)
#   QUORVEL_SANITIZE_JOBS   tests run at once (default: the number of CPUs)
# Every sanitizer report, from a test or from any process a test starts, is
# written to <build>/sanitizer-reports/; a run fails when a test fails or when
# that folder holds a report afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

which=${1:-all}
[ $# -gt 0 ] && shift
case "$which" in
  asan | tsan | all) ;;
  *) echo "usage: $0 [asan|tsan|all] [ctest arguments]" >&2; exit 2 ;;
esac
scripts/install-deps.sh test
jobs=${QUORVEL_SANITIZE_JOBS:-$(nproc)}

# configure_and_build BUILD_DIR SANITIZER_FLAGS: a GCC build of everything but the
# benchmarks, optimised a little so the slow tests stay bearable. The
# instrumentation makes GCC warn of uninitialised members inside libstdc++'s
# <regex> that plain builds do not see; that one warning is turned off.
configure_and_build() {
  local build=$1 flags="$2 -Wno-maybe-uninitialized"
  cmake -S . -B "$build" -G Ninja -DQUORVEL_WERROR=ON -DQUORVEL_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null &&
    cmake --build "$build" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
}

# test_programs BUILT_DIR [ctest selection]: the names of the programs the
# selected tests run, plus the service binary, read from a build whose tests have
# been discovered already (tests are listed only once their programs are built).
test_programs() {
  local built=$1
  shift
  ctest --test-dir "$built" --show-only=json-v1 "$@" | python3 -c '
import json, os, sys
names = {"quorvel"}
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if command and command[0].startswith(sys.argv[1]):
        names.add(os.path.basename(command[0]))
print(" ".join(sorted(names)))' "$built/"
}

# run_tests BUILD_DIR RUNTIME_LIBRARY [ctest arguments]: CTest with the reports
# collected; fails on a failed test or on any report.
run_tests() {
  local build=$1 runtime=$2
  shift 2
  if [[ "$(ldd "$build/quorvel")" != *"$runtime"* ]]; then
    echo "$build/quorvel is not built with $runtime" >&2
    return 1
  fi
  # The integration tests must run this binary, not another build's.
  local stray
  stray=$(ctest --test-dir "$build" --show-only=json-v1 -L integration | python3 -c '
import json, sys
want = "QUORVEL_BIN=" + sys.argv[1]
for test in json.load(sys.stdin)["tests"]:
    env = [v for p in test.get("properties", []) if p["name"] == "ENVIRONMENT" for v in p["value"]]
    if want not in env:
        print(test["name"])' "$build/quorvel")
  if [ -n "$stray" ]; then
    echo "integration tests not pointed at $build/quorvel: $stray" >&2
    return 1
  fi
  local reports=$build/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  # Some integration tests run the service as an unprivileged user.
  chmod 1777 "$reports"
  local status=0
  # The load tests' document mix is shortened: the instrumented service is slower.
  QUORVEL_LOAD_SECONDS=${QUORVEL_LOAD_SECONDS:-10} \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?
  if compgen -G "$reports/*" >/dev/null; then
    echo "sanitizer reports in $reports:" >&2
    for report in "$reports"/*; do
      echo "--- $report" >&2
      head -n 60 "$report" >&2
    done
    status=1
  fi
  return "$status"
}

run_asan() {
  local build
  build=$(realpath -m "${QUORVEL_ASAN_BUILD_DIR:-$root/build-asan}")
  local started=$SECONDS status=0
  configure_and_build "$build" \
    "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" ||
    return 1
  local built=$SECONDS
  local reports=$build/sanitizer-reports
  ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
    LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0" \
    run_tests "$build" libasan "$@" || status=$?
  echo "asan: built in $((built - started))s, tested in $((SECONDS - built))s"
  return "$status"
}

run_tsan() {
  local build
  build=$(realpath -m "${QUORVEL_TSAN_BUILD_DIR:-$root/build-tsan}")
  local started=$SECONDS status=0
  local selection=(-L "concurrency|integration" -E "^integration[.]test_desktop_")
  # After the asan build, only the programs of the selected tests are built.
  local asan_build targets=""
  asan_build=$(realpath -m "${QUORVEL_ASAN_BUILD_DIR:-$root/build-asan}")
  [ -f "$asan_build/quorvel" ] && targets=$(test_programs "$asan_build" "${selection[@]}")
  BUILD_TARGETS=$targets configure_and_build "$build" "-fsanitize=thread -fno-omit-frame-pointer" ||
    return 1
  local built=$SECONDS
  local reports=$build/sanitizer-reports
  # The sanitizer delivers a signal only when the thread it landed on next
  # enters the runtime; a thread that blocks just then keeps it, and a test of
  # the signal watcher can time out. A failed test is therefore run once more;
  # a report fails the run all the same, because its file stays.
  # The desktop sessions of the GUI tests are left out: GTK hands work between
  # threads through GLib, whose locks (futexes in an uninstrumented library) the
  # sanitizer cannot see, so every hand-over looks like a race. The tray's own
  # threads are checked through the tray tests, which use a fake desktop.
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$reports/tsan" \
    run_tests "$build" libtsan "${selection[@]}" --repeat until-pass:2 "$@" || status=$?
  echo "tsan: built in $((built - started))s, tested in $((SECONDS - built))s"
  return "$status"
}

status=0
case "$which" in
  asan) run_asan "$@" || status=$? ;;
  tsan) run_tsan "$@" || status=$? ;;
  all)
    run_asan "$@" || status=$?
    run_tsan "$@" || status=$?
    ;;
esac
exit "$status"
