#!/usr/bin/env bash
# standalone_jack_name.sh PROGRAM
# Starts a JACK server of its own on the dummy driver, then the stand-alone
# program without a display, set up to play through JACK, and reads the name
# under which the server lists the program's ports.
set -uo pipefail
program="$1"
expected="Sorrelwick Amp"

work="$(mktemp -d)"
server="sorrelwick-jack-test-$$"
jack_pid=
program_pid=
cleanup()
{
    [ -n "$program_pid" ] && kill "$program_pid" 2> /dev/null && wait "$program_pid" 2> /dev/null
    [ -n "$jack_pid" ] && kill "$jack_pid" 2> /dev/null && wait "$jack_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" JACK_DEFAULT_SERVER="$server"

# The program's settings pick JACK and its "system" ports.
settings="$XDG_CONFIG_HOME/Velmora/Amps/$expected"
mkdir -p "$settings"
cat > "$settings/standalone.settings" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
</PROPERTIES>
XML

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 1 100); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.1
done
if ! jack_lsp > /dev/null 2>&1; then
    echo "the JACK server did not start:"
    cat "$work/jackd.log"
    exit 1
fi

env -u DISPLAY -u WAYLAND_DISPLAY "$program" > "$work/program.log" 2>&1 &
program_pid=$!
for _ in $(seq 1 300); do
    ports="$(jack_lsp 2> /dev/null | grep -v '^system:')"
    [ -n "$ports" ] && break
    kill -0 "$program_pid" 2> /dev/null || break
    sleep 0.1
done

echo "clients' ports: ${ports:-none}"
if printf '%s\n' "$ports" | grep -q "^$expected:out_1\$"; then
    echo "JACK lists the program as \"$expected\""
    exit 0
fi
echo "JACK does not list the program as \"$expected\""
exit 1
