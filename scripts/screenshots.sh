#!/usr/bin/env bash
# Takes the README's screenshots of the running editor under Xvfb (needs a build in build/).
# Usage: scripts/screenshots.sh [output folder, default docs/images]   (ORV_BIN: another bin folder)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/images}
bin=${ORV_BIN:-build/bin}
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# A private settings folder: no about box, a fixed window size.
mkdir -p "$work/config/Quennel"
cat > "$work/config/Quennel/ORVShaderEditor.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>ORVShaderEditor 2.0</key>
	<dict>
		<key>About</key>
		<dict>
			<key>ShowSplash</key>
			<false/>
		</dict>
	</dict>
</dict>
</plist>
PLIST

display=:$(( 200 + RANDOM % 500 ))
Xvfb "$display" -screen 0 1100x900x24 >/dev/null 2>&1 &
sleep 1

mkdir -p "$work/runtime" && chmod 700 "$work/runtime"

shoot() { # shoot <shader> <png> [xdotool steps run before the picture: "key ..." or "type TEXT"]
    cp "docs/screenshots/$1" "$work/$1"
    DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime \
        XDG_STATE_HOME=$work/state-$2 TMPDIR=$work "$bin/ORVShaderEditor" "$work/$1" >/dev/null 2>&1 &
    local pid=$!
    sleep 5
    local step
    for step in "${@:3}"; do
        if [[ $step == type\ * ]]; then
            DISPLAY=$display xdotool type --delay 20 "${step#type }"
        else
            set -f
            DISPLAY=$display xdotool $step
            set +f
        fi
    done
    [ $# -ge 3 ] && sleep 3
    DISPLAY=$display import -window root -crop 955x885+0+0 +repage "$out/$2"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

shoot error.fsh editor-error.png
shoot clean.fsh editor-profile.png
# The cursor on line 12: its instructions are highlighted in the Tarn ASM dock.
shoot clean.fsh editor-linked.png "key ctrl+Home" "key --repeat 11 Down" "key End"
# A second noise read typed into line 13: the gutter and the Profile dock show what the edit cost.
shoot clean.fsh editor-deltas.png "key ctrl+Home" "key --repeat 12 Down" "key End" "key BackSpace BackSpace" \
    "type ) + texture2D(uNoise, warp * 2.0).g;"
# Every GPU model side by side: Compare Models in the Profile dock.
shoot clean.fsh editor-models.png "mousemove 887 752" "click 1" "sleep 3"
echo "screenshots written to $out"
