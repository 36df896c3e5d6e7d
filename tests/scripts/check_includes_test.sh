#!/usr/bin/env bash
# The include check on small trees: what it reports (file, line, why) and its exit code for each
# kind of planted include and table fault; then on the application itself, which must pass.
# Usage: check_includes_test.sh CHECK_SCRIPT APP_FOLDER
set -euo pipefail
check=$1
app=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A tree of three features where b builds on a and c on b, with no fault in it.
make_tree() {
  local tree=$1
  mkdir -p "$tree/core/x" "$tree/core/widgets" "$tree/features/a/data" "$tree/features/a/presentation" \
    "$tree/features/b/domain" "$tree/features/b/presentation" "$tree/features/c/presentation"
  printf 'a:\nb: a   # b reads what a stores\nc: b\n' > "$tree/features/DEPENDENCIES"
  printf '#pragma once\n#include "core/x/ok.h"\n' > "$tree/core/x/core.h"
  printf '#include "core/x/core.h"\n#include "features/a/data/a.h"\n' > "$tree/features/a/data/a.cpp"
  printf '#include "features/a/presentation/a_screen.h"\n#include "core/widgets/w.h"\n' \
    > "$tree/features/a/presentation/a_screen.cpp"
  printf '#pragma once\n#include "features/a/data/a.h"\n' > "$tree/features/b/domain/b.h"
  printf '#include "features/a/presentation/a_screen.h"\n' > "$tree/features/b/presentation/b_screen.cpp"
  printf '#include "features/b/domain/b.h"\n' > "$tree/features/c/presentation/c.cpp"
}

# Each case plants one fault in a fresh tree and names what the check must print for it.
run_case() {
  local name=$1 plant=$2 expected=$3
  local tree=$work/$name
  make_tree "$tree"
  (cd "$tree" && eval "$plant")
  local got rc
  set +e
  got=$(bash "$check" "$tree")
  rc=$?
  set -e
  expected=${expected//@/$tree}
  [[ $rc -eq 1 ]] || fail "$name: exits $rc, not 1"
  [[ "$got" == "$expected" ]] || fail "$name: reported:
$got
expected:
$expected"
}

run_case core-includes-a-feature \
  "printf '#include \"features/a/data/a.h\"\n' >> core/x/core.h" \
  "@/core/x/core.h:3: core includes a header of features/a"
run_case undeclared-feature \
  "printf '#include \"features/a/data/a.h\"\n' >> features/c/presentation/c.cpp" \
  "@/features/c/presentation/c.cpp:2: features/c includes features/a, which its line of features/DEPENDENCIES does not name"
run_case include-against-the-arrow \
  "printf '  #  include \"features/b/domain/b.h\"\n' >> features/a/data/a.cpp" \
  "@/features/a/data/a.cpp:3: features/a includes features/b, which its line of features/DEPENDENCIES does not name"
run_case presentation-from-domain \
  "printf '#include \"features/a/presentation/a_screen.h\"\n' >> features/b/domain/b.h" \
  "@/features/b/domain/b.h:3: the domain of features/b includes a presentation header (features/a/presentation/a_screen.h)"
run_case own-presentation-from-data \
  "printf '#include \"features/a/presentation/a_screen.h\"\n' >> features/a/data/a.cpp" \
  "@/features/a/data/a.cpp:3: the data of features/a includes a presentation header (features/a/presentation/a_screen.h)"
run_case core-kit-from-data \
  "printf '#include \"core/theme/app_fonts.h\"\n' >> features/a/data/a.cpp" \
  "@/features/a/data/a.cpp:3: the data of features/a includes a presentation header (core/theme/app_fonts.h)"
run_case cycle-in-the-table \
  "printf 'a: c\nb: a\nc: b\n' > features/DEPENDENCIES" \
  "@/features/DEPENDENCIES:1: features/a builds on itself through the table (a cycle)
@/features/DEPENDENCIES:2: features/b builds on itself through the table (a cycle)
@/features/DEPENDENCIES:3: features/c builds on itself through the table (a cycle)"
run_case feature-without-a-line \
  "mkdir -p features/d/data && printf '#include \"features/d/data/d.h\"\n' > features/d/data/d.cpp" \
  "@/features/DEPENDENCIES: features/d has no line"
run_case unknown-feature-in-the-table \
  "printf 'a:\nb: a\nc: b e\n' > features/DEPENDENCIES" \
  "@/features/DEPENDENCIES:3: features/c builds on features/e, which has no line"

clean=$work/clean
make_tree "$clean"
got=$(bash "$check" "$clean") || fail "a tree that keeps the table exits non-zero: $got"
[[ -z "$got" ]] || fail "a tree that keeps the table reports: $got"

got=$(bash "$check" "$app") || fail "the application breaks the include rules:
$got"

[[ $failed -eq 0 ]] && echo "include check: every case as expected"
exit $failed
