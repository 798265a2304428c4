# Shell helpers shared by the window tests; sourced, not run.

# waitFor <tenths of a second> <command...>: true once the command succeeds.
waitFor()
{
    local limit=$1; shift
    for _ in $(seq 1 "$limit"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}
