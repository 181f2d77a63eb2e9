#!/bin/sh
# Rewrites tests/highlight/reference/ from the current highlighter. Review the diff before committing.
set -e
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
cmake --build "$BUILD" --target tst_highlight_reference
ORV_REGENERATE_REFERENCES=1 QT_QPA_PLATFORM=offscreen "$BUILD/tests/bin/tst_highlight_reference" >/dev/null || true
git --no-pager diff --stat -- tests/highlight/reference
