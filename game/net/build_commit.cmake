# Writes build_commit.h with the commit the tree is at, rewriting it only when that changes, so that a
# build always carries its own commit and nothing rebuilds when it stays the same.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed)
  set(commit "")
endif()
file(WRITE "${OUT}.new" "// Made at build time.\n#pragma once\n#define ZARVO_COMMIT \"${commit}\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
