# The racks the render benchmarks measure, as `brindle render` options; sourced by the benchmark
# scripts (bench_session sets the same racks through the VST record).
# typical: the units a sox chain of reverb, chorus, echo, phaser, equaliser and overdrive has.
# heavy: the typical rack with the costlier settings and the instance units on.
# Every unit alone: `unit_racks` names them, `unit_options NAME` sets the array `options`.

# --set options from "Name=value;Name=value" text.
sets() {
    local IFS=';' item
    for item in $1; do
        printf '%s\0' --set "$item"
    done
}

read_sets() { # array name, "Name=value;..." text
    mapfile -d '' -t "$1" < <(sets "$2")
}

read_sets typical "FxPower=1;Reverb On=1;Reverb Mode=2;Dist Power Switch=1;PhsOn=1;DlyOn=1;\
ChrsOn=1;XFilter On/Off=1;XFilter Count=2;EQ Power Switch=1"
read_sets heavy_extra "Dist Type Left=3;Dist Type Right=5;DstLF1On=1;PhsStrL=64;PhsStrR=64;\
XFilter Count=4;FXMod On/Off=1;Limiter Enabled=1;Out Filter On=1"
heavy=("${typical[@]}" "${heavy_extra[@]}")
for slot in $(seq 1 16); do
    heavy+=(--set "FXMod Src$slot=$(((slot - 1) % 6 + 1))"
        --set "FX Mod Dst$slot=$((1 + 8 * (slot - 1) % 120))")
done

declare -A unit_sets=(
    [reverb]="Reverb On=1;Reverb Mode=2"
    [distortion]="Dist Power Switch=1"
    [distortion-heavy]="Dist Power Switch=1;Dist Type Left=3;Dist Type Right=5;DstLF1On=1"
    [phaser]="PhsOn=1"
    [phaser64]="PhsOn=1;PhsStrL=64;PhsStrR=64"
    [delay]="DlyOn=1"
    [chorus]="ChrsOn=1"
    [xfilter2]="XFilter On/Off=1;XFilter Count=2"
    [xfilter4]="XFilter On/Off=1;XFilter Count=4"
    [eq]="EQ Power Switch=1"
    [limiter]="Limiter Enabled=1"
    [outfilter]="Out Filter On=1"
)
unit_racks=(reverb distortion distortion-heavy phaser phaser64 delay chorus xfilter2 xfilter4 eq
    limiter outfilter)

unit_options() { # unit name: sets the array `options` (the rack power on, that unit alone)
    read_sets options "FxPower=1;${unit_sets[$1]}"
}
