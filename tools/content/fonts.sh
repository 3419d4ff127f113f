#!/bin/sh
# Copies Noto Sans (Debian package fonts-noto-core) into assets/fonts/ with its licence.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
src=/usr/share/fonts/truetype/noto
doc=/usr/share/doc/fonts-noto-core/copyright
mkdir -p "$root/assets/fonts"
cp "$src/NotoSans-Regular.ttf" "$src/NotoSans-Bold.ttf" "$root/assets/fonts/"
{
  echo "Noto Sans Regular and Bold"
  echo "Copyright 2010, 2012-2020 Google Inc.; 2015-2020 Google LLC."
  echo "This Font Software is licensed under the SIL Open Font License, Version 1.1."
  echo "This license is copied below, and is also available with a FAQ at https://openfontlicense.org"
  echo
  # The licence text is the stand-alone "License: OFL-1.1" paragraph of the Debian copyright file.
  awk '/^License: OFL-1.1$/ { n++; if (n > 0) { inlic = prev == "" } } 
       inlic && /^License: / && !/OFL-1.1/ { inlic = 0 }
       inlic && !/^License:/ { line = substr($0, 2); if (line == ".") line = ""; print line }
       { prev = $0 }' "$doc"
} > "$root/assets/fonts/OFL.txt"
