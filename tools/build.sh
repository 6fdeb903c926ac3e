# Sourced by the test and fuzz scripts: builds a CMake build folder, and when a build step fails,
# builds once more one step at a time. A step the machine killed (out of memory, say) then finishes;
# a real compile error fails again and is printed alone, without other steps' output around it.
orbilex_build() {
  local build="$1" jobs="$2"
  shift 2
  if cmake --build "$build" -j "$jobs" "$@"; then
    return 0
  fi
  echo "The build of $build failed; building again one step at a time." >&2
  cmake --build "$build" -j 1 "$@"
}
