#!/usr/bin/env bash
# Runs the keyring tests against a real Secret Service of their own: a private session bus
# (dbus-run-session) with gnome-keyring unlocked by a throwaway password, so that even the test
# keyring is encrypted on disk; HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR point into a fresh
# temporary folder. Then the cases without a usable service: a bus that can start nothing, and a
# keyring of its own whose default collection the test locks. Fails when any phase fails.
# With --run, runs the command that follows inside such a keyring session and nothing else.
set -euo pipefail
tests=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

phase() {
    local name=$1
    shift
    local root="$scratch/$name"
    mkdir -p "$root/home/.local/share" "$root/run"
    chmod 700 "$root/run"
    HOME="$root/home" XDG_DATA_HOME="$root/home/.local/share" XDG_RUNTIME_DIR="$root/run" \
        VORLAMEN_KEYRING_HOME="$root" "$@"
}

inside_keyring() {
    # The daemon answers on the bus from here on; its output names only its control socket.
    printf 'vorlamen-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"
}
export -f inside_keyring

# A bus configuration that lists no service folders: nothing can be activated on it.
cat >"$scratch/no-services.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

if [[ $tests == --run ]]; then
    shift
    phase run dbus-run-session -- bash -c 'inside_keyring "$@"' _ "$@"
    exit
fi

phase keyring dbus-run-session -- bash -c 'inside_keyring "$@"' _ "$tests" \
    --gtest_filter='Keyring.*' 2>&1 | grep -v 'Failed to set fd limit'
phase inert dbus-run-session --config-file="$scratch/no-services.conf" -- "$tests" \
    --gtest_filter='KeyringUnavailable.NothingCanBeStarted' 2>&1 | grep -v 'Failed to set fd limit'
phase locked dbus-run-session -- bash -c 'inside_keyring "$@"' _ "$tests" \
    --gtest_filter='KeyringUnavailable.LockedCollection' 2>&1 | grep -v 'Failed to set fd limit'
