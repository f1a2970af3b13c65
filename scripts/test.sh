#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-tests/ and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
orm_install_deps
jobs=$(nproc)
# The libraries are linked statically into the test programs: CTest starts a
# program for every test, and a static one starts without relocating the
# libraries (with AddressSanitizer most of a test's start-up).
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORM_SANITIZE=ON -DORM_TESTS=ON -DORM_BENCHMARKS=ON -DORM_DICTTOOL=ON -DORM_SHARED_LIBS=OFF
cmake --build build-tests -j "$jobs"
cd build-tests
ctest --output-on-failure -j "$jobs"
