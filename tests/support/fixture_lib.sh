# Sourced by the scripts that make test media. Test programs run side by side and may ask for the
# same folder at once: the first one makes the files under the folder's lock, the others wait for
# it and find them done.

# fixture_begin OUTPUT_DIR STAMP_NAME: makes the folder and takes its lock (held until the script
# ends); when the stamp is there the files are made and the script ends here.
fixture_begin() {
  fixture_stamp="$1/$2"
  mkdir -p "$1"
  exec 9>"$1/.lock"
  flock 9
  if [ -f "$fixture_stamp" ]; then exit 0; fi
}

# Marks the folder's files as made, once every one of them is complete.
fixture_done() { touch "$fixture_stamp"; }

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
