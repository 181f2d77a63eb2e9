#!/usr/bin/env bash
# Takes the README's screenshots of the running editor under Xvfb (needs a build in build/).
# Usage: scripts/screenshots.sh [output folder, default docs/images]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/images}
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

shoot() { # shoot <shader> <png>
    cp "docs/screenshots/$1" "$work/$1"
    DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/config TMPDIR=$work \
        build/bin/ORVShaderEditor "$work/$1" >/dev/null 2>&1 &
    local pid=$!
    sleep 5
    DISPLAY=$display import -window root -crop 955x885+0+0 +repage "$out/$2"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

shoot error.fsh editor-error.png
shoot clean.fsh editor-profile.png
echo "screenshots written to $out"
