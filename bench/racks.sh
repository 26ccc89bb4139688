# The two racks the render benchmarks measure, as `brindle render` options; sourced by the
# benchmark scripts. heavy: every unit on at its most expensive (reverb 8/4, 64-stage phaser,
# XFilter with 4 filters per channel, 16 modulation slots); typical: reverb, chorus, delay, EQ.
heavy=(--set FxPower=1)
for unit in "Reverb On" "Dist Power Switch" "PhsOn" "DlyOn" "ChrsOn" "XFilter On/Off" \
    "EQ Power Switch"; do
    heavy+=(--set "$unit=1")
done
heavy+=(--set "Reverb Depth 1=8" --set "Reverb Depth 2=4" --set PhsStrL=64 --set PhsStrR=64
    --set "XFilter Count=4" --set "FXMod On/Off=1")
for slot in $(seq 1 16); do
    heavy+=(--set "FXMod Src$slot=$(((slot - 1) % 6 + 1))" --set "FX Mod Dst$slot=$((slot * 7))")
done
typical=(--set FxPower=1 --set "Reverb On=1" --set "ChrsOn=1" --set "DlyOn=1" --set "EQ Power Switch=1")
