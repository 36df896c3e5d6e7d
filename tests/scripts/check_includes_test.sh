#!/usr/bin/env bash
# The include check on small trees: what it reports (file, line, why) and its exit code; then on
# the application itself, which must pass.
# Usage: check_includes_test.sh CHECK_SCRIPT APP_FOLDER
set -euo pipefail
check=$1
app=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

tree=$work/bad
mkdir -p "$tree/core/x" "$tree/features/a/data" "$tree/features/b/domain" "$tree/features/c/presentation"
printf '#pragma once\n\n#include "core/x/ok.h"\n#include "features/a/data/a.h"\n' > "$tree/core/x/core.h"
printf '#include "features/b/domain/b.h"\n' > "$tree/features/a/data/a.cpp"
printf '#pragma once\n#include "features/b/domain/own.h"\n  #  include "features/a/data/a.h"\n' > "$tree/features/b/domain/b.h"
printf '#include "features/a/data/a.h"\n#include "features/b/domain/b.h"\n' > "$tree/features/c/presentation/c.cpp"
set +e
got=$(bash "$check" "$tree")
rc=$?
set -e
expected="$tree/core/x/core.h:4: core includes a header of features/a
$tree/features/a/data/a.cpp:1: features/a includes features/b, which leads back to features/a (a cycle between features)
$tree/features/b/domain/b.h:3: features/b includes features/a, which leads back to features/b (a cycle between features)"
[[ $rc -eq 1 ]] || fail "a tree with a core include and a cycle exits $rc, not 1"
[[ "$got" == "$expected" ]] || fail "reported:
$got
expected:
$expected"

clean=$work/clean
mkdir -p "$clean/core/x" "$clean/features/a" "$clean/features/b"
printf '#include "core/x/ok.h"\n' > "$clean/core/x/core.h"
printf '#include "features/b/b.h"\n#include "features/a/own.h"\n' > "$clean/features/a/a.cpp"
printf '#include "core/x/core.h"\n' > "$clean/features/b/b.h"
got=$(bash "$check" "$clean") || fail "a one-way tree exits non-zero"
[[ -z "$got" ]] || fail "a one-way tree reports: $got"

got=$(bash "$check" "$app") || fail "the application breaks the include rules:
$got"

[[ $failed -eq 0 ]] && echo "include check: every case as expected"
exit $failed
