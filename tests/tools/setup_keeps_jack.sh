#!/usr/bin/env bash
# scripts/setup against a simulated package system: the JACK development files it asks apt for
# match the JACK the machine runs, and apt is told never to remove a package. dpkg-query answers
# from a list of installed packages; apt-get records its arguments and installs nothing.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT

cat >"$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
package=${!#}
for p in $FAKE_INSTALLED; do
    [ "$p" = "$package" ] && { printf 'install ok installed'; exit 0; }
done
exit 1
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_APT_LOG"
STUB
cat >"$stubs/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$stubs"/*

failures=0
check() { # name, installed packages, the JACK package expected[, another package expected]
    local name=$1 installed=$2 expected=$3 log="$stubs/apt.log"
    rm -f "$log"
    FAKE_INSTALLED=$installed FAKE_APT_LOG=$log PATH="$stubs:$PATH" \
        "$repo/scripts/setup" --no-build >/dev/null
    # Every install call (the packages, then the clang runtime where it is missing) keeps apt
    # from removing anything; the packages asked for are those of all the calls together.
    local install line
    install=$(grep '^install' "$log" || true)
    while IFS= read -r line; do
        if [[ " $line " != *" --no-remove "* ]]; then
            echo "FAIL $name: apt-get install without --no-remove: $line"
            failures=$((failures + 1))
        fi
    done <<<"$install"
    local words=" ${install//$'\n'/ } "
    if [[ $words != *" $expected "* ]]; then
        echo "FAIL $name: expected $expected in: $install"
        failures=$((failures + 1))
    fi
    # Qtractor's JACK server comes from the same JACK: jackd1 is asked for with JACK1 only
    # (where the machine lacks it), never beside JACK2.
    if [ "$expected" != libjack-dev ] && [[ $words == *" jackd1 "* ]]; then
        echo "FAIL $name: jackd1 would replace the installed JACK: $install"
        failures=$((failures + 1))
    fi
    if [ -n "${4:-}" ] && [[ $words != *" $4 "* ]]; then
        echo "FAIL $name: expected $4 in: $install"
        failures=$((failures + 1))
    fi
    for other in libjack-dev libjack-jackd2-dev; do
        if [ "$other" != "$expected" ] && [[ $words == *" $other "* ]]; then
            echo "FAIL $name: $other would replace the installed JACK: $install"
            failures=$((failures + 1))
        fi
    done
    echo "ok   $name: $expected"
}

check "JACK2 studio" "jackd jackd2 libjack-jackd2-0 qjackctl qtractor" libjack-jackd2-dev
check "PipeWire's JACK" "pipewire pipewire-jack" libjack-jackd2-dev
check "JACK1" "jackd1 libjack0" libjack-dev
check "JACK1 libraries without the server" "libjack0" libjack-dev jackd1
check "no JACK yet" "" libjack-jackd2-dev
exit $((failures > 0))
