#!/usr/bin/env bash
# Makes a demo folder for parvonel-storage-server: both buckets laid out as the
# real ones, with a few videos, preview clips and screenshot JPEGs made with
# ffmpeg, the two remote catalog lists naming them, and the remote settings;
# and a stand-in pool (OUTDIR/stand-ins) from which the server answers for
# every other video of the catalogs, its two pictures and its preview clip:
# a dozen small pictures, a few 2-second clips and videos, reused by hash.
#
# The remote lists are the built-in ones with the newest released entries
# replaced by the demo videos and one entry more, so that they replace the
# built-in lists and the gallery's first page shows the demo videos.
#
# Usage: make-demo-bucket.sh OUTDIR [--tools BUILD/tools] [--port PORT]
# Then:  parvonel-storage-server --root OUTDIR/buckets --port PORT --public-read \
#          --stand-ins OUTDIR/stand-ins --credentials KEYFILE
#        and copy OUTDIR/settings.json to $XDG_CONFIG_HOME/Parvonel/settings.json.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
out=""
tools="$source_root/build/tools"
port=8790
while [ $# -gt 0 ]; do
  case "$1" in
    --tools) tools="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) out="$1"; shift ;;
  esac
done
[ -n "$out" ] || { sed -n 2,14p "$0" >&2; exit 2; }
catalog_tool="$tools/parvonel-catalog"
[ -x "$catalog_tool" ] || { echo "missing $catalog_tool (build the project first)" >&2; exit 1; }
settings="$source_root/resources/config/settings.json"

mkdir -p "$out"
out=$(cd "$out" && pwd)
work="$out/.work"
rm -rf "$work" "$out/buckets" "$out/stand-ins"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

read_setting() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(eval("d"+sys.argv[2]))' "$settings" "$1"; }
password=$(read_setting '["list_password"]')
hz=$(read_setting '["regions"]["mainland"]["bucket"]')
hk=$(read_setting '["regions"]["hongkong"]["bucket"]')

"$catalog_tool" decrypt "$password" "$source_root/resources/tavrellelist100.zqt" > "$work/workshop.json"
"$catalog_tool" decrypt "$password" "$source_root/resources/tavrelle_exclusive100.zqt" > "$work/exclusive.json"

# Picks the demo records (newest released first) and writes the new lists and
# a plan of the media to make: kind, video name, folder, source number.
python3 - "$work" <<'PY'
import datetime, json, sys
work = sys.argv[1]
def released(start, count, per_day):
    today = datetime.date.today()
    days = (today - start).days
    return count + per_day * (days if days >= 1 else 0)
plan = []
for kind, start, count, per_day, demo in (
        ("workshop", datetime.date(2025, 12, 7), 5191, 4, 6),
        ("exclusive", datetime.date(2025, 11, 28), 200, 3, 3)):
    records = json.load(open(f"{work}/{kind}.json"))
    n = min(released(start, count, per_day), len(records))
    folder = "Tavrelle/ExclusiveVideos/" if kind == "exclusive" else "Tavrelle/CollectionVideos/Videos/"
    for i in range(demo):
        at = n - 1 - i
        record = dict(records[at])
        name = f"{int(record.get('category', '1'))}_{1766000000000 + len(plan)}.mp4"
        record.update({"video_name": name, "video_path_hongkong": folder,
                       "video_path_hangzhou": folder, "eng_tag": "Demo,Local",
                       "china_tag": "演示,本地", "is_at_work": 1})
        records[at] = record
        plan.append((kind, name, folder, len(plan)))
    records.append(dict(records[-1], video_name=f"9_{1766000999000 + len(records)}.mp4"))
    json.dump(records, open(f"{work}/{kind}-remote.json", "w"), ensure_ascii=False)
# Every video key of the built-in and the remote lists, for the stand-ins.
keys = set()
for kind in ("workshop", "exclusive"):
    for file in (f"{work}/{kind}.json", f"{work}/{kind}-remote.json"):
        for record in json.load(open(file)):
            for path in ("video_path_hongkong", "video_path_hangzhou"):
                folder = record.get(path) or "Tavrelle/CollectionVideos/Videos/"
                keys.add(folder.rstrip("/") + "/" + record["video_name"])
with open(f"{work}/keys.txt", "w") as f:
    f.write("".join(k + "\n" for k in sorted(keys)))
with open(f"{work}/plan.txt", "w") as f:
    for kind, name, folder, number in plan:
        f.write(f"{kind} {name} {folder} {number}\n")
PY

sources=(
  "testsrc2=s=1280x720:r=30"
  "gradients=s=1280x720:r=30:speed=0.02"
  "life=s=1280x720:r=30:mold=10:ratio=0.1:death_color=#003040:life_color=#60c0ff"
  "cellauto=s=1280x720:r=30:rule=110"
  "smptehdbars=s=1280x720:r=30"
  "rgbtestsrc=s=1280x720:r=30"
  "testsrc=s=1280x720:r=30"
  "yuvtestsrc=s=1280x720:r=30"
  "pal100bars=s=1280x720:r=30"
)
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
bucket="$work/bucket"
while read -r kind name folder number; do
  src="${sources[$((number % ${#sources[@]}))]}"
  hue=$((number * 40))
  mkdir -p "$bucket/$folder" "$bucket/Tavrelle/Screenshot" "$bucket/Tavrelle/CollectionVideos/Videos/00_preview"
  ff -f lavfi -i "${src//1280x720/960x540}" -t 4 -vf "hue=h=$hue,format=yuv420p" -c:v libx264 -preset veryfast -crf 28 \
    -movflags +faststart "$bucket/$folder$name"
  if [ "$kind" = workshop ]; then
    # Exclusive previews are the videos themselves ("Tavrelle/ExclusiveVideos/").
    ff -i "$bucket/$folder$name" -t 3 -vf scale=480:270 -c:v libx264 -preset veryfast -crf 30 -an \
      -movflags +faststart "$bucket/Tavrelle/CollectionVideos/Videos/00_preview/$name"
  fi
  base="${name%.*}"
  ff -ss 1 -i "$bucket/$folder$name" -frames:v 1 -vf scale=480:270 -q:v 4 "$bucket/Tavrelle/Screenshot/${base}_10.jpeg"
  ff -ss 1 -i "$bucket/$folder$name" -frames:v 1 -vf scale=960:540 -q:v 3 "$bucket/Tavrelle/Screenshot/${base}_20.jpeg"
done < "$work/plan.txt"

"$catalog_tool" encrypt "$password" "$work/workshop-remote.json" "$bucket/Tavrelle/tavrellelist239.zqt"
"$catalog_tool" encrypt "$password" "$work/exclusive-remote.json" "$bucket/Tavrelle/tavrelle_exclusive104.zqt"
printf '{\n  "kovra_current_version": "1.0"\n}\n' > "$bucket/Tavrelle/web_preferences.json"

# The stand-in pool: small, so that it is quick to make at build time.
pool="$out/stand-ins"
mkdir -p "$pool/pictures" "$pool/clips" "$pool/videos"
cp "$work/keys.txt" "$pool/keys.txt"
for n in $(seq 0 11); do
  src="${sources[$((n % ${#sources[@]}))]}"
  src="${src//1280x720/320x180}"
  vf="hue=h=$((n * 30))"
  ff -f lavfi -i "$src" -ss "$((n % 3)).5" -frames:v 1 -vf "$vf" -q:v 5 "$pool/pictures/${n}_10.jpeg"
  ff -f lavfi -i "$src" -ss "$((n % 3)).5" -frames:v 1 -vf "$vf,scale=640:360" -q:v 5 "$pool/pictures/${n}_20.jpeg"
done
# Clips and videos whose whole picture changes from frame to frame.
moving=("testsrc2=s=1280x720:r=30" "testsrc=s=1280x720:r=30" "gradients=s=1280x720:r=30:speed=0.3"
        "cellauto=s=1280x720:r=30:rule=110:scroll=1")
for n in 0 1 2 3; do
  src="${moving[n]}"
  ff -f lavfi -i "${src//1280x720/320x180}" -t 2 -vf "hue=h=$((n * 90)),format=yuv420p" -r 15 \
    -c:v libx264 -preset veryfast -crf 30 -an -movflags +faststart "$pool/clips/$n.mp4"
done
for n in 0 1 2; do
  src="${moving[n]}"
  # A constant rate, so that every stand-in takes as long to download.
  ff -f lavfi -i "${src//1280x720/640x360}" -t 4 -vf "hue=h=$((n * 120)),format=yuv420p" \
    -c:v libx264 -preset veryfast -b:v 1200k -minrate 1200k -maxrate 1200k -bufsize 600k \
    -x264-params nal-hrd=cbr -movflags +faststart "$pool/videos/$n.mp4"
done

mkdir -p "$out/buckets"
cp -r "$bucket" "$out/buckets/$hz"
cp -r "$bucket" "$out/buckets/$hk"

base="http://127.0.0.1:$port"
cat > "$out/settings.json" <<JSON
{
  "regions": {
    "mainland": {"bucket": "$hz", "endpoint": "$base", "https_base": "$base/$hz/", "acceleration_base": "$base/$hz/"},
    "hongkong": {"bucket": "$hk", "endpoint": "$base", "https_base": "$base/$hk/", "acceleration_base": "$base/$hk/"}
  }
}
JSON
echo "Demo buckets in $out/buckets ($(wc -l < "$work/plan.txt") videos), stand-ins for $(wc -l < "$pool/keys.txt") keys in $pool; settings for port $port in $out/settings.json"
