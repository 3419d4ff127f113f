#!/usr/bin/env bash
# Backs up and restores the crowd statistics database of scratchword-stats,
# SQLite or PostgreSQL, while the servers run.
#
#   deploy/backup.sh backup  FILE     # writes a backup of the database to FILE
#   deploy/backup.sh restore FILE     # replaces the database's figures with FILE's
#
# The database is named by SW_STATS_DB, as in the unit's environment file: a
# SQLite file path, or a postgresql:// URI (its password is handed to the
# PostgreSQL tools in their environment, never on a command line). As root:
#
#   sudo -u scratchword sh -c 'set -a; . /etc/scratchword/stats.env; exec deploy/backup.sh backup /var/backups/scratchword/stats.dump'
#
# SQLite: the SQLite backup API (python3's sqlite3 module), a consistent copy
# taken between commits; a restore copies the backup into the live file, and
# the server notices the change within a second and reloads its figures.
# PostgreSQL: pg_dump of the server's tables in the custom format; a restore
# is pg_restore --clean in one transaction, then a notification on
# sw_level_stats_reload, on which every instance reloads its figures.
# Reports that arrive during a restore may be answered 503 (not stored).
set -euo pipefail

usage() {
  echo "usage: SW_STATS_DB=... deploy/backup.sh backup|restore FILE" >&2
  exit 2
}
[ $# -eq 2 ] || usage
action=$1
file=$2
db=${SW_STATS_DB:?SW_STATS_DB names the database (a SQLite file or a postgresql:// URI)}

sqlite_copy() { # FROM TO: the backup API, page by page, consistent at one commit
  python3 - "$1" "$2" <<'EOF'
import os, sqlite3, sys
if not os.path.isfile(sys.argv[1]):
    sys.exit(f"no database file {sys.argv[1]}")
source = sqlite3.connect(sys.argv[1], timeout=10)
check = source.execute("PRAGMA quick_check").fetchone()[0]
if check != "ok":
    sys.exit(f"{sys.argv[1]} is damaged: {check}")
target = sqlite3.connect(sys.argv[2], timeout=10)
source.backup(target)
target.close()
source.close()
EOF
}

case "$db" in
  postgresql://* | postgres://*)
    # The password moves from the URI to PGPASSWORD, so that no process list shows it.
    split=$(python3 - "$db" <<'EOF'
import sys, urllib.parse
u = urllib.parse.urlsplit(sys.argv[1])
password = urllib.parse.unquote(u.password or "")
netloc = u.netloc.rsplit("@", 1)
if len(netloc) == 2 and ":" in netloc[0]:
    netloc = [netloc[0].split(":", 1)[0], netloc[1]]
print(password)
print(urllib.parse.urlunsplit(u._replace(netloc="@".join(netloc))))
EOF
)
    PGPASSWORD=$(sed -n 1p <<<"$split")
    uri=$(sed -n 2p <<<"$split")
    [ -n "$PGPASSWORD" ] && export PGPASSWORD
    case "$action" in
      backup)
        pg_dump --format=custom --table=level_stats --table=sw_schema_version --table=sync_records --file="$file" --dbname="$uri"
        ;;
      restore)
        pg_restore --list "$file" >/dev/null # a readable archive before anything is dropped
        pg_restore --clean --if-exists --single-transaction --no-owner --exit-on-error --dbname="$uri" "$file"
        psql --quiet --no-psqlrc --set=ON_ERROR_STOP=1 --dbname="$uri" --command="NOTIFY sw_level_stats_reload"
        ;;
      *) usage ;;
    esac
    ;;
  *)
    case "$action" in
      backup) sqlite_copy "$db" "$file" ;;
      restore)
        # Into the live file, never over it: the server keeps its lock and its connection.
        [ -f "$db" ] || { echo "no database file $db" >&2; exit 1; }
        sqlite_copy "$file" "$db"
        ;;
      *) usage ;;
    esac
    ;;
esac
echo "$action done: $file"
