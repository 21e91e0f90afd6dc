#!/usr/bin/env bash
# scripts/run without a display starts an Xvfb for the program: the server ends when the program
# does, and the script ends with the program's exit status. The script runs from a copy beside an
# empty project and a stand-in program, so nothing is built.
set -euo pipefail
scripts=$1
root=$(mktemp -d)
server=""
# Whether the server still runs: an ended one may wait as a zombie until it is reaped.
running() {
    local stat
    stat=$(cat "/proc/$server/stat" 2>/dev/null) || return 1
    [[ $stat == *"(Xvfb) "[^Z]* ]]
}
cleanup() {
    # A server left running by the script is this test's to end.
    if [ -n "$server" ] && running; then
        kill "$server" 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/scripts" "$root/build/release/app"
cp "$scripts/run" "$scripts/common.sh" "$root/scripts/"
echo bash >"$root/scripts/packages.txt"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(stand_in NONE)\n' >"$root/CMakeLists.txt"
program="$root/build/release/app/tavrin"
cat >"$program" <<'EOF'
#!/usr/bin/env bash
# Notes the server it was given, which answers while the program runs, and fails with 7.
xdpyinfo >/dev/null
tr -d ' \n' <"/tmp/.X${DISPLAY#:}-lock" >"$(dirname "$0")/server"
exit 7
EOF
chmod +x "$program"

status=0
env -u DISPLAY bash "$root/scripts/run" >"$root/output" 2>&1 || status=$?
if [ ! -s "$root/build/release/app/server" ]; then
    echo "The program did not run on a server of the script's own:"
    cat "$root/output"
    exit 1
fi
server=$(cat "$root/build/release/app/server")
if [ "$status" -ne 7 ]; then
    echo "The script ended with $status, not with the program's 7:"
    cat "$root/output"
    exit 1
fi
# The server is sent its signal as the script ends; a loaded machine may take a while to end it.
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
    running || exit 0
    sleep 0.1
done
echo "The Xvfb (process $server) still runs a minute after the program ended"
exit 1
