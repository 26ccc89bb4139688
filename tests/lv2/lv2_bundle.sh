#!/usr/bin/env bash
# brindle.lv2 as LV2's own tools read it: lv2_validate finds no error in its Turtle, lv2ls lists
# it, and lv2info shows a control port for every parameter of the VST 2.x build but the reserved
# ones (same names and ranges, in the same order), the latency port, the MIDI and time input,
# the bypass switch, the 128 factory presets and the X11 editor.
# Usage: lv2_bundle.sh BRINDLE_CLI BRINDLE_SO BUNDLE. Exits 77 (skipped) without the tools.
set -euo pipefail
cli=$1
so=$2
bundle=$(realpath "$3")
for tool in lv2_validate lv2ls lv2info sordi; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export BRINDLE_HOME=$work/home
fail() {
    echo "$*" >&2
    exit 1
}

# The Turtle, checked against every LV2 vocabulary installed (the schema files lv2-dev ships).
if ! lv2_validate "$bundle"/*.ttl >"$work/validate" 2>&1; then
    cat "$work/validate" >&2
    fail "lv2_validate failed"
fi
grep -q "^Found 0 errors" "$work/validate" || { cat "$work/validate" >&2; fail "lv2_validate found errors"; }

# A search path holding the bundle alone.
mkdir "$work/lv2"
ln -s "$bundle" "$work/lv2/brindle.lv2"
export LV2_PATH=$work/lv2
uri=urn:zentrope:brindle
[ "$(lv2ls)" = "$uri" ] || fail "lv2ls lists '$(lv2ls)', not $uri"
lv2info "$uri" >"$work/info"

expect() {
    grep -Eq "$1" "$work/info" || fail "lv2info shows no line matching '$1'"
}
expect '^[[:space:]]*Has latency:[[:space:]]+yes, reported by port 5$'
expect '^[[:space:]]*Class:[[:space:]]+http://lv2plug.in/ns/extensions/ui#X11UI$'
expect '^[[:space:]]*Extension Data:.*state#interface|^[[:space:]]+http://lv2plug.in/ns/ext/state#interface$'
presets=$(awk '/^\tPresets:/ {on = 1; next} /^$/ {on = 0} on {n++} END {print n + 0}' "$work/info")
[ "$presets" -eq 128 ] || fail "lv2info lists $presets presets, not 128"
grep -q "^[[:space:]]*Default$" "$work/info" || fail "the first factory program is not listed by name"

# Ports as "symbol|name|minimum|maximum|designation", in index order.
awk '
    function value() { v = $0; sub(/^[^:]*: */, "", v); return v }
    /^\tPort [0-9]+:/ { if (n++) print line; sym = name = lo = hi = des = "" }
    /^\t\tSymbol:/ { sym = value() } /^\t\tName:/ { name = value() }
    /^\t\tMinimum:/ { lo = value() + 0 } /^\t\tMaximum:/ { hi = value() + 0 }
    /^\t\tDesignation:/ { des = value() }
    { line = sym "|" name "|" lo "|" hi "|" des }
    END { print line }' "$work/info" >"$work/ports"
head -n 7 "$work/ports" | cut -d'|' -f1,5 >"$work/fixed"
cat >"$work/fixed_expected" <<'PORTS'
in_l|http://lv2plug.in/ns/ext/port-groups#left
in_r|http://lv2plug.in/ns/ext/port-groups#right
out_l|http://lv2plug.in/ns/ext/port-groups#left
out_r|http://lv2plug.in/ns/ext/port-groups#right
control|http://lv2plug.in/ns/lv2core#control
latency|http://lv2plug.in/ns/lv2core#latency
enabled|http://lv2plug.in/ns/lv2core#enabled
PORTS
diff "$work/fixed_expected" "$work/fixed" >&2 || fail "the fixed ports differ"

# The parameters as the VST 2.x build lists them (brindle params: index, name, value, range).
"$cli" params "$so" | tail -n +2 | grep -v "^ *[0-9]*  Rsvd " |
    awk '{ name = substr($0, 8, 30); sub(/ +$/, "", name); split(substr($0, 38), f, " ");
           split(f[2], r, "\\.\\."); print name "|" r[1] + 0 "|" r[2] + 0 }' >"$work/params"
tail -n +8 "$work/ports" | cut -d'|' -f2-4 >"$work/controls"
[ "$(wc -l <"$work/params")" -gt 300 ] || fail "brindle params listed too few parameters"
diff "$work/params" "$work/controls" >&2 || fail "the control ports differ from the parameters"

# The atom input takes MIDI and time positions; the binary is hard real-time capable.
sordi "$bundle/brindle.ttl" >"$work/triples" 2>/dev/null
for triple in '<http://lv2plug.in/ns/ext/atom#supports> <http://lv2plug.in/ns/ext/midi#MidiEvent>' \
    '<http://lv2plug.in/ns/ext/atom#supports> <http://lv2plug.in/ns/ext/time#Position>' \
    '<http://lv2plug.in/ns/lv2core#optionalFeature> <http://lv2plug.in/ns/lv2core#hardRTCapable>' \
    '<http://lv2plug.in/ns/lv2core#portProperty> <http://lv2plug.in/ns/lv2core#reportsLatency>'; do
    grep -qF "$triple" "$work/triples" || fail "brindle.ttl has no $triple"
done
echo "lv2_validate, lv2ls and lv2info agree: $(wc -l <"$work/controls") control ports, $presets presets"
