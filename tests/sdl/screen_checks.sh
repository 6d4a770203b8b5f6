# The pixel checks of the scripts that look at a real game's screen: sourced, not run.
#   mean FILE WxH+X+Y [CHANNEL]   mean brightness (0..1) of an area of an image, optionally of one channel
#   above A B                     succeeds when the number A is greater than B
#   shot FILE                     a PNG of the whole X screen of DISPLAY

mean() {
  local file=$1 geom=$2 channel=${3:-}
  if [ -n "$channel" ]; then
    convert "$file" -crop "$geom" +repage -channel "$channel" -separate -format '%[fx:mean]' info:
  else
    convert "$file" -crop "$geom" +repage -format '%[fx:mean]' info:
  fi
}

above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

shot() { xwd -root -silent | convert xwd:- "png:$1"; }
