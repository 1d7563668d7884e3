# Sourced by setup, run and test; does not change the working directory.

ROOT="$(dirname "$(dirname "$(realpath "${BASH_SOURCE[0]}")")")"
# Where FTXUI is built once and kept between runs on this machine.
OVK_DEPS_PREFIX="$(realpath -m "${OVK_DEPS_PREFIX:-/opt/ovkara-deps}")"
export OVK_DEPS_PREFIX

# build <name> <cmake args...>: builds into build/<name>; the output is shown only on failure.
build() {
  local dir="$ROOT/build/$1"
  shift
  mkdir -p "$dir"
  {
    cmake -S "$ROOT" -B "$dir" -DOVK_DEPS_PREFIX="$OVK_DEPS_PREFIX" "$@" \
      && cmake --build "$dir" -j "$(nproc)"
  } >"$dir/build.log" 2>&1 </dev/null && return 0
  tail -60 "$dir/build.log" >&2
  return 1
}
