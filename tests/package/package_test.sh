#!/usr/bin/env bash
# The Debian package, made from the build tree and checked with Debian's own tools and validators.
#
#   package_test.sh build BUILD WORK   pack BUILD into WORK/viridex_*.deb and unpack it into WORK/root
#   package_test.sh files WORK          the file list, owners, modes and dependencies (dpkg-deb)
#   package_test.sh programs WORK BUILD the unpacked programs: versions, a data folder, the default rule
#   package_test.sh validators WORK     desktop entry, metainfo, man pages, units, system user
#   package_test.sh completion WORK     the bash completion, loaded as bash-completion loads it
#   package_test.sh units WORK          the units' command lines, expanded as systemd expands them
set -uo pipefail

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# expect_same WHAT EXPECTED ACTUAL
expect_same() {
  if [ "$2" != "$3" ]; then
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /' >&2
  fi
}
# expect_quiet WHAT COMMAND...: the command succeeds and prints nothing at all.
expect_quiet() {
  local what=$1 out rc
  shift
  out=$("$@" 2>&1)
  rc=$?
  [ $rc -eq 0 ] && [ -z "$out" ] || fail "$what: exit $rc: $out"
}
finish() {
  [ $failures -eq 0 ] && { echo "passed"; exit 0; }
  echo "$failures check(s) failed" >&2
  exit 1
}

deb() { ls "$work"/viridex_*.deb; }

# ---- build -------------------------------------------------------------------------------------

build() {
  local build=$1
  rm -rf "$work"
  mkdir -p "$work"
  cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
  dpkg-deb -x "$(deb)" "$work/root" || exit 1
  echo "built $(basename "$(deb)")"
}

# ---- files -------------------------------------------------------------------------------------

expected_files() {
  cat <<'EOF'
./usr/bin/viridex
./usr/bin/vrx-sim
./usr/bin/vrxtool
./usr/lib/systemd/system/vrxtool-collect.service
./usr/lib/systemd/system/vrxtool-download@.service
./usr/lib/sysusers.d/viridex.conf
./usr/share/applications/org.viridex.Viridex.desktop
./usr/share/bash-completion/completions/viridex -> vrxtool
./usr/share/bash-completion/completions/vrx-sim -> vrxtool
./usr/share/bash-completion/completions/vrxtool
./usr/share/doc/viridex/examples/60-vrx30c.rules
./usr/share/doc/viridex/examples/download-NAME.conf
./usr/share/icons/hicolor/128x128/apps/viridex.png
./usr/share/icons/hicolor/16x16/apps/viridex.png
./usr/share/icons/hicolor/22x22/apps/viridex.png
./usr/share/icons/hicolor/24x24/apps/viridex.png
./usr/share/icons/hicolor/256x256/apps/viridex.png
./usr/share/icons/hicolor/32x32/apps/viridex.png
./usr/share/icons/hicolor/48x48/apps/viridex.png
./usr/share/icons/hicolor/64x64/apps/viridex.png
./usr/share/icons/hicolor/scalable/apps/viridex.svg
./usr/share/man/man1/viridex.1.gz
./usr/share/man/man1/vrx-sim.1.gz
./usr/share/man/man1/vrxtool.1.gz
./usr/share/metainfo/org.viridex.Viridex.metainfo.xml
./usr/share/viridex/Viridex.html
./usr/share/viridex/chambers.xcfg
./usr/share/viridex/net.xcfg
./usr/share/viridex/sensors.dat
EOF
}

files() {
  local listing
  listing=$(dpkg-deb -c "$(deb)") || { fail "dpkg-deb -c"; finish; }
  # Files and links (not folders), as "path" or "path -> target".
  local actual
  actual=$(awk '$1 !~ /^d/ { path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print path }' <<<"$listing" | sort)
  expect_same "the package's files" "$(expected_files | sort)" "$actual"

  awk '$2 != "root/root" { print "  " $0 }' <<<"$listing" | grep . && fail "entries not owned by root/root"
  awk '$1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" { print "  " $0 }
       $1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print "  " $0 }
       $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "  " $0 }' <<<"$listing" | grep . && fail "unusual modes"
  dpkg-deb --ctrl-tarfile "$(deb)" | tar -t | grep -qx './conffiles' && fail "the package has conffiles: nothing in /etc is shipped"

  local field
  for field in Package:viridex Architecture:"$(dpkg --print-architecture)" Section:science; do
    expect_same "control field ${field%%:*}" "${field#*:}" "$(dpkg-deb -f "$(deb)" "${field%%:*}")"
  done

  # Every library a program needs comes from a package named in Depends, and no program looks for
  # its libraries in the build tree.
  local depends program lib path owner
  depends=$(dpkg-deb -f "$(deb)" Depends)
  for program in viridex vrxtool vrx-sim; do
    readelf -d "$work/root/usr/bin/$program" | grep -E 'R(UN)?PATH' && fail "$program has a library search path"
    while read -r lib; do
      path=$(ldd "$work/root/usr/bin/$program" | awk -v l="$lib" '$1 == l { print $3 }')
      [ -n "$path" ] || { fail "$program: $lib not found"; continue; }
      owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null)
      owner=${owner%%:*}
      [ -n "$owner" ] || { fail "$program: no package holds $path"; continue; }
      [[ ", $depends" == *", $owner "* || ", $depends" == *", $owner," || ", $depends" == *", $owner" ]] ||
        fail "$program needs $lib from $owner, which Depends does not name: $depends"
    done < <(readelf -d "$work/root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  done
  finish
}

# ---- programs ----------------------------------------------------------------------------------

programs() {
  local build=$1 bin=$work/root/usr/bin version program
  version=$(dpkg-deb -f "$(deb)" Version)
  for program in viridex vrxtool vrx-sim; do
    # viridex answers without a display: the options come before the window system.
    expect_same "$program --version" "$program $version" "$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/$program" --version 2>&1)"
  done

  # A data folder named on the command line, made from the shipped samples.
  local data=$work/run/data expected
  rm -rf "$work/run"
  mkdir -p "$data" "$work/run/home"
  cp "$work/root/usr/share/viridex/"{sensors.dat,chambers.xcfg,net.xcfg} "$data/"
  expected=$("$build/src/cli/vrxtool" --data-dir "$build/data" sensors list)
  [ -n "$expected" ] || fail "the build's vrxtool lists no sensors"
  expect_same "vrxtool --data-dir sensors list" "$expected" "$("$bin/vrxtool" --data-dir "$data" sensors list 2>&1)"

  # Without --data-dir an installed program makes the user's folder from the samples it ships.
  local home=$work/run/home user
  user=$home/.local/share/viridex
  expect_same "vrxtool sensors list in a new user's folder" "$expected" \
    "$(env -u XDG_DATA_HOME HOME="$home" "$bin/vrxtool" sensors list 2>&1)"
  cmp -s "$user/sensors.dat" "$work/root/usr/share/viridex/sensors.dat" || fail "the user's folder was not filled from the samples"
  expect_same "XDG_DATA_HOME names the user's folder" "$expected" \
    "$(XDG_DATA_HOME="$work/run/xdg" HOME="$home" "$bin/vrxtool" sensors list 2>&1)"
  [ -f "$work/run/xdg/viridex/chambers.xcfg" ] || fail "no user's folder under XDG_DATA_HOME"

  # A portable copy keeps its data beside the program.
  local portable=$work/run/portable
  mkdir -p "$portable" "$work/run/home2"
  cp "$bin/vrxtool" "$work/root/usr/share/viridex/"* "$portable/"
  HOME="$work/run/home2" "$portable/vrxtool" project new Trial >/dev/null 2>&1 || fail "vrxtool project new in a portable copy"
  [ -f "$portable/Trial.phj" ] || fail "the portable copy's project is not beside the program"
  [ -z "$(ls -A "$work/run/home2")" ] || fail "the portable copy wrote into the home folder"
  finish
}

# ---- validators --------------------------------------------------------------------------------

# The command paths vrxtool's --help lists, deepest first: "sensors list", "project new", "probe", ...
command_paths() {  # tool words...
  local tool=$1 sub found=0
  shift
  while read -r sub; do
    found=1
    command_paths "$tool" "$@" "$sub"
  done < <("$tool" "$@" --help 2>/dev/null | awk '/^Subcommands:/ { on = 1; next } on && NF { print $1 }')
  [ $found -eq 1 ] || [ $# -eq 0 ] || echo "$*"
}

validators() {
  local root=$work/root share=$work/root/usr/share
  expect_quiet "desktop-file-validate" desktop-file-validate "$share/applications/org.viridex.Viridex.desktop"
  local appstream
  appstream=$(appstreamcli validate --no-net "$share/metainfo/org.viridex.Viridex.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $appstream"
  grep -q '<launchable type="desktop-id">org.viridex.Viridex.desktop</launchable>' "$share/metainfo/org.viridex.Viridex.metainfo.xml" ||
    fail "the metainfo does not launch the packaged desktop entry"

  local page text
  for page in viridex vrxtool vrx-sim; do
    expect_quiet "groff -ww $page.1" bash -c "zcat '$share/man/man1/$page.1.gz' | groff -ww -man -Tutf8 -z"
    text=$(MANWIDTH=200 man --warnings -l "$share/man/man1/$page.1.gz" 2>"$work/man.err") || fail "man -l $page.1"
    [ -s "$work/man.err" ] && fail "man --warnings -l $page.1: $(cat "$work/man.err")"
    grep -q -- "--version" <<<"$text" || fail "$page(1) lacks --version"
  done
  # Every command vrxtool --help lists has its synopsis in vrxtool(1), with every option its --help lists.
  local path count=0 synopsis option
  text=$(MANWIDTH=1000 man -l "$share/man/man1/vrxtool.1.gz" 2>/dev/null)
  while read -r path; do
    count=$((count + 1))
    synopsis=$(grep -m1 "^ *vrxtool \[options\] $path\( \|$\)" <<<"$text")
    [ -n "$synopsis" ] || { fail "vrxtool(1) has no synopsis 'vrxtool [options] $path'"; continue; }
    # shellcheck disable=SC2086
    for option in $("$root/usr/bin/vrxtool" $path --help | sed -n 's/^ *\(-[a-z],\)\?\(--[a-z-]*\).*/\2/p'); do
      [ "$option" = --help ] || [[ " $synopsis " == *" $option "* || " $synopsis " == *"[$option "* || " $synopsis " == *"[$option]"* ]] ||
        fail "vrxtool(1): 'vrxtool $path' lacks $option"
    done
  done < <(command_paths "$root/usr/bin/vrxtool")
  [ $count -ge 10 ] || fail "vrxtool --help listed only $count commands"

  # The units against the unpacked tree: its programs and man pages, beside systemd's own units.
  local units=$work/units-root
  rm -rf "$units"
  cp -a "$root" "$units"
  cp -rn /usr/lib/systemd/system/. "$units/usr/lib/systemd/system/"
  expect_quiet "systemd-analyze verify" env MANPATH="$units/usr/share/man" \
    systemd-analyze verify --root="$units" vrxtool-download@field1.service vrxtool-collect.service

  # The system user, made in a copy of this machine's user database.
  local sysroot=$work/sysroot
  rm -rf "$sysroot"
  mkdir -p "$sysroot/etc"
  cp /etc/passwd /etc/group "$sysroot/etc/"
  [ -f /etc/shadow ] && cp /etc/shadow /etc/gshadow "$sysroot/etc/" 2>/dev/null
  local made
  made=$(systemd-sysusers --root="$sysroot" "$root/usr/lib/sysusers.d/viridex.conf" 2>&1) || fail "systemd-sysusers: $made"
  grep -q '^viridex:x:[0-9]*:[0-9]*:Viridex data collection:/var/lib/viridex:' "$sysroot/etc/passwd" ||
    fail "no system user viridex: $(grep viridex "$sysroot/etc/passwd")"
  grep -q '^dialout:.*[:,]viridex\(,\|$\)' "$sysroot/etc/group" || fail "viridex is not in dialout: $(grep ^dialout "$sysroot/etc/group")"
  finish
}

# ---- completion --------------------------------------------------------------------------------

completion() {
  local root=$work/root script=$work/root/usr/share/bash-completion/completions/vrxtool
  expect_quiet "bash -n" bash -n "$script"

  # A data folder whose name needs quoting on the command line.
  local data="$work/complete/my data"
  rm -rf "$work/complete"
  mkdir -p "$data" "$work/complete/dirs/data-a" "$work/complete/dirs/data-b"
  : >"$work/complete/dirs/data-file"
  cp "$root/usr/share/viridex/"{sensors.dat,chambers.xcfg,net.xcfg} "$data/"
  "$root/usr/bin/vrxtool" --data-dir "$data" project new "Field 1" >/dev/null 2>&1 &&
    "$root/usr/bin/vrxtool" --data-dir "$data" project new Alpha >/dev/null 2>&1 || fail "vrxtool project new"

  local ttys="" port
  for port in /dev/ttyS*; do [ -c "$port" ] && ttys+="$port"$'\n'; done

  # line typed (the cursor at its end) | what Tab offers, one per line
  local D=${data// /\\ } W=$work/complete/dirs
  local cases=(
    "vrxtool pro|probe"$'\n'"project"
    "vrxtool project |add"$'\n'"delete"$'\n'"list"$'\n'"new"$'\n'"show"
    "vrxtool project sh|show"
    "vrxtool project show --j|--json"
    "vrxtool sensors list --ver|--verbose"$'\n'"--version"
    "vrxtool export --mode b|brief"
    "vrxtool graph --type=|ema"$'\n'"original"
    "vrxtool --data-dir $D project show |Alpha"$'\n'"Field\\ 1"
    "vrxtool --data-dir '$data' project delete A|Alpha"
    "vrxtool --data-dir=\"$data\" export F|Field\\ 1"
    "vrxtool download --data-dir $D --project |Alpha"$'\n'"Field\\ 1"
    "vrxtool --data-dir $D probe --device field-|field-north"$'\n'"field-south"
    "vrxtool --data-dir $D sync --device=g|greenhouse-a"
    "vrxtool --data-dir $W/data|$W/data-a"$'\n'"$W/data-b"
    "vrxtool probe --port /dev/nul|/dev/null"
    "vrxtool term --port /dev/ttyS|${ttys%$'\n'}"
    "vrx-sim --ne|--net"
    "vrx-sim --interval |"
    "viridex --d|--data-dir"
  )
  local out
  out=$(PATH="$root/usr/bin:$PATH" XDG_DATA_DIRS="$root/usr/share" \
          bash --norc --noprofile "$(dirname "$0")/complete_line.sh" "${cases[@]}" 2>&1)
  expect_same "Tab runs the unpacked vrxtool" "FOUND $root/usr/bin/vrxtool" "$(grep '^FOUND' <<<"$out")"
  grep '^MISSING' <<<"$out" && fail "bash-completion does not load the completion from the package"
  local c line expected actual
  for c in "${cases[@]}"; do
    line=${c%%|*}
    expected=${c#*|}
    actual=$(awk -v want="CASE $line" '$0 == want { on = 1; next } /^CASE / { on = 0 } on' <<<"$out")
    expect_same "Tab after '$line'" "$expected" "$actual"
  done
  finish
}

# ---- units -------------------------------------------------------------------------------------

# The environment of a unit as systemd makes it: Environment= lines, then the instance file, whose
# values win. %S is the state root.
unit_environment() {  # unit instance-file state-root
  local line
  while IFS= read -r line; do
    [[ $line == Environment=* ]] && printf '%s\n' "${line#Environment=}"
  done <"$1"
  grep -v '^\s*\(#\|$\)' "$2"
}

# ExecStart= of a unit as systemd runs it: ${NAME} is one word with the value, $NAME as a word of
# its own the value split at blanks (nothing when it is empty), %S the state root.
expanded_command() {  # unit instance-file state-root
  local -A env=()
  local entry word value
  while IFS= read -r entry; do
    entry=${entry//%S/$3}
    env[${entry%%=*}]=${entry#*=}
  done < <(unit_environment "$@")
  COMMAND=()
  for word in $(sed -n 's/^ExecStart=//p' "$1"); do
    if [[ $word =~ ^\$\{([A-Z_]+)\}$ ]]; then
      COMMAND+=("${env[${BASH_REMATCH[1]}]-}")
    elif [[ $word =~ ^\$([A-Z_]+)$ ]]; then
      read -ra value <<<"${env[${BASH_REMATCH[1]}]-}"
      COMMAND+=("${value[@]}")
    else
      COMMAND+=("$word")
    fi
  done
  ENVIRONMENT=()
  for entry in "${!env[@]}"; do ENVIRONMENT+=("$entry=${env[$entry]}"); done
}

# A unit's command run as the service runs it, with /dev/null for the serial device: it must get past
# vrxtool's options and data folder (no exit code 2 for wrong usage) to the port, which it keeps trying
# as a service does, and end cleanly on SIGTERM, as on systemctl stop.
run_unit_command() {  # what log
  local what=$1 log=$2 pid i rc
  env -i "${ENVIRONMENT[@]}" "${COMMAND[@]}" </dev/null >"$log" 2>&1 &
  pid=$!
  for ((i = 0; i < 100; i++)); do
    grep -q "trying again" "$log" && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM $pid 2>/dev/null
  wait $pid
  rc=$?
  grep -q "serial port /dev/null" "$log" && grep -q "trying again" "$log" && [ $rc -eq 0 ] ||
    fail "$what: exit $rc: $(cat "$log")"
}

# Each unit with the example instance file: the command and arguments systemd gives vrxtool, and its
# first start, which makes the state directory a data folder with the samples.
units() {
  local root=$work/root system=$work/root/usr/lib/systemd/system examples=$work/root/usr/share/doc/viridex/examples
  local state=$work/units/state instance=$work/units/download-field1.conf
  rm -rf "$work/units"
  mkdir -p "$state/viridex"
  sed 's|^PORT=.*|PORT=/dev/null|' "$examples/download-NAME.conf" >"$instance"

  expanded_command "$system/vrxtool-download@.service" "$instance" "$state"
  expect_same "the download unit runs the package's vrxtool" "/usr/bin/vrxtool" "${COMMAND[0]}"
  COMMAND[0]=$root/usr/bin/vrxtool
  expect_same "the download unit's arguments" \
    "download|--port|/dev/null|--project|Field 1|--prefer|instrument|--watch" "$(IFS='|'; echo "${COMMAND[*]:1}")"
  run_unit_command "the download unit's command" "$work/units/download.log"
  cmp -s "$state/viridex/sensors.dat" "$root/usr/share/viridex/sensors.dat" ||
    fail "the download unit's first start did not fill the state directory: $(ls "$state/viridex")"

  # The collection unit's command, once vrxtool has it.
  if "$root/usr/bin/vrxtool" --help | grep -q '^  collect '; then
    printf 'OPTIONS=--port /dev/null\n' >"$work/units/collect.conf"
    expanded_command "$system/vrxtool-collect.service" "$work/units/collect.conf" "$state"
    expect_same "the collection unit runs the package's vrxtool" "/usr/bin/vrxtool" "${COMMAND[0]}"
    COMMAND[0]=$root/usr/bin/vrxtool
    run_unit_command "the collection unit's command" "$work/units/collect.log"
  fi
  finish
}

step=${1:-}
case $step in
  build) work=$(realpath -m "$3"); build "$(realpath "$2")" ;;
  files | validators | completion | units) work=$(realpath -m "$2"); "$step" ;;
  programs) work=$(realpath -m "$2"); programs "$(realpath "$3")" ;;
  *) echo "usage: $0 build BUILD WORK | files WORK | programs WORK BUILD | validators WORK | completion WORK | units WORK" >&2; exit 2 ;;
esac
