# Shared by tools/run.sh and tools/run-web.sh (sourced, not run): one crowd database and one local
# statistics server for both. The SQLite file is locked by the server that opens it, so the two scripts
# share a server rather than a file: whichever starts second uses the server the first one started.

# The game's data folder; the crowd database is stats.sqlite in it.
stats_data_dir() {
  echo "${SW_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/scratchword}"
}

# The crowd database, made ready in the data folder. Earlier versions of run-web.sh kept their own
# stats.db: when only that one exists it becomes the shared file, so no report is lost.
stats_db() {
  local data
  data=$(stats_data_dir)
  mkdir -p "$data"
  if [ -f "$data/stats.db" ] && [ ! -e "$data/stats.sqlite" ]; then
    local suffix
    for suffix in "" -wal -shm; do
      [ -e "$data/stats.db$suffix" ] && mv "$data/stats.db$suffix" "$data/stats.sqlite$suffix"
    done
    echo "moved the crowd database $data/stats.db to $data/stats.sqlite" >&2
  fi
  echo "$data/stats.sqlite"
}

# True when a scratchword-stats answers the crowd fetch on 127.0.0.1:PORT.
stats_server_on() {
  curl -s -m 1 -X POST -H 'Content-Type: application/x-www-form-urlencoded' -d 'pack=1&level=1' \
    "http://127.0.0.1:$1/pictures/get_params.php" 2>/dev/null | grep -q '"people"'
}

# True when the server on PORT also serves the browser build at /.
stats_server_has_site() {
  [ "$(curl -s -m 1 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$1/" 2>/dev/null)" = 200 ]
}
