# Shared steps of scripts/run and scripts/test. Source it; do not run it.
set -euo pipefail

TAVRIN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TAVRIN_JOBS=${TAVRIN_JOBS:-$(nproc)}

# ccache rewrites paths under the source root to relative ones and leaves the working directory
# out of the hash, so a fresh clone in another folder reuses the cache of an earlier build.
export CCACHE_BASEDIR="$TAVRIN_ROOT" CCACHE_NOHASHDIR=1

# Installs the packages of a list (scripts/packages.txt unless another is named) that are not
# installed yet.
install_missing_packages() {
    local list=${1:-$TAVRIN_ROOT/scripts/packages.txt} wanted missing=()
    wanted=$(grep -v '^\s*#' "$list" | grep -v '^\s*$')
    for pkg in $wanted; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build <build dir> <cmake arguments...>
configure_and_build() {
    local dir=$1
    shift
    cmake -S "$TAVRIN_ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$TAVRIN_JOBS"
}

# Starts Xvfb on a free display number and exports DISPLAY; the server ends with this shell.
start_xvfb() {
    local n lock
    # Picking a free number and the server taking it are one step for every shell of these
    # scripts: two started at once never share one server, which the first to end would take
    # from the other's tests. The server has taken its number once its lock file names it; one
    # that lost the number to a server started otherwise ends, and the next number is tried.
    exec {lock}>/tmp/.tavrin-xvfb-choice.lock
    flock "$lock"
    for n in $(seq 90 120); do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        while kill -0 "$XVFB_PID" 2>/dev/null &&
            [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" != "$XVFB_PID" ]; do
            sleep 0.05
        done
        kill -0 "$XVFB_PID" 2>/dev/null && break
    done
    flock -u "$lock"
    exec {lock}>&-
    trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
    export DISPLAY=":$n"
    # A loaded machine can take many seconds to start it.
    for _ in $(seq 1200); do
        xdpyinfo >/dev/null 2>&1 && return 0
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "Xvfb did not start" >&2
    return 1
}

# A session bus of the programs' own, on a desktop that has none (Xvfb, the tests). Without one
# the toolkit's bus library starts a bus itself, forking the program while its threads run; under
# the address sanitizer that child can wait forever on an allocator lock another thread held at
# the fork, and the program never shows its window. Needs XDG_RUNTIME_DIR; the bus ends with this
# shell.
start_session_bus() {
    local socket="$XDG_RUNTIME_DIR/session-bus"
    dbus-daemon --session --nofork --address="unix:path=$socket" >/dev/null 2>&1 &
    BUS_PID=$!
    trap 'kill ${XVFB_PID:-} ${PULSE_PID:-} $BUS_PID 2>/dev/null || true' EXIT
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket"
    for _ in $(seq 50); do
        [ -S "$socket" ] && return 0
        sleep 0.1
    done
    echo "The session bus did not start" >&2
    return 1
}

# A sound server of the tests' own with a null sink, for the tests labelled "pulseaudio". Its
# clients send sound over the socket rather than shared memory: a test process that dies while
# it holds a lock in a shared pool makes the server abort, failing every sound test after it.
# Needs XDG_RUNTIME_DIR; the server ends with this shell.
start_pulseaudio() {
    local as_root=()
    [ "$(id -u)" -eq 0 ] && as_root=(--system=false --disallow-exit)
    pulseaudio --daemonize=no --exit-idle-time=-1 --disable-shm=yes -n "${as_root[@]}" \
        --load="module-null-sink sink_name=tavrin_null" --load=module-native-protocol-unix \
        >"$XDG_RUNTIME_DIR/pulseaudio.log" 2>&1 &
    PULSE_PID=$!
    trap 'kill ${XVFB_PID:-} ${BUS_PID:-} $PULSE_PID 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
        if pactl info >/dev/null 2>&1; then
            # Named defaults stay put: otherwise a sine source a test loads becomes the default
            # source, and other tests' default recordings land on it.
            pactl set-default-sink tavrin_null && pactl set-default-source tavrin_null.monitor
            return
        fi
        sleep 0.1
    done
    echo "PulseAudio did not start" >&2
    return 1
}

# Gives the tests a scratch home of their own for their settings, folders and locks.
use_scratch_home() {
    local scratch
    scratch=$(mktemp -d)
    export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}
