#!/usr/bin/env bash
# Fails on an #include "..." line that points upward or across deliverables.
#
#  - platform/ includes only platform/; platform/internal/ is for the platform
#    itself and nobody else;
#  - kit/ includes kit/ and platform/;
#  - core/ includes kit/, platform/ and core/ downward through its wings:
#      api > nav > guide, route, gps, search > draw > view > map
#    The core's top folder holds the chief header base_api.h (included in
#    the core by api alone) and the shared records it needs (below every
#    wing). Wings of one level do not include each other: give them an order
#    here when one needs another;
#  - a deliverable may be layered as the core is: its subfolders in an order
#    listed with layered() below, each including its own and lower layers;
#    the files at its top are its chief header (any layer includes it) and
#    its composition root (the exports and wiring, which include any layer);
#  - any other deliverable (shell/, panel/, dialogs/, windows/<library>/,
#    plugins/<plug-in>/, programs/<program>/) includes its own folder, kit/,
#    platform/ and of the core only its top folder (the chief header and the
#    shared records); of another deliverable only its chief header (the
#    "*_api.h" at the top of its folder), downward or across:
#      host > shell > panel, dialogs, windows, plugins, programs > common
#    and common/ (a static library below them) from any of them;
#  - tools/, tests/ and bench/ may include anything else.
# Usage: check-includes.sh [tree] (the repository by default). Prints one line
# per offending include and exits 1 when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The sources of the tree: those git knows of in a work tree, else every one
# outside the build trees.
sources() {
  if [[ "$(git rev-parse --show-toplevel 2>/dev/null)" == "$(pwd -P)" ]]; then
    git ls-files -z --cached --others --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp'
  else
    find . -path './build*' -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' \
      -o -name '*.cc' -o -name '*.cpp' \) -printf '%P\0'
  fi
}

sources |
  xargs -0 -r grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk '
    BEGIN {
      # Layered folders: their subfolders from the lowest level up; names
      # joined by a comma share a level and do not include each other. A
      # file may include its own layer and the layers below. The top of the core
      # folder holds its records (below every wing) and the chief header
      # (which only api includes); the top of another layered folder holds its
      # chief header (every layer may include it) and its composition root
      # (the exports and the wiring, above every layer).
      layered("core", "map view draw guide,route,gps,search nav api")
      layered("shell", "context,query links places,voice display,gps events commands worker")
      layered("dialogs", "records skin form switch,lists kinds modal")
      layered("panel", "base draw,view pages indicators commands module")
      bad = 0
    }
    function layered(folder, order,   levels, names, n, m, i, j) {
      n = split(order, levels, " ")
      for (i = 1; i <= n; i++) {
        m = split(levels[i], names, ",")
        for (j = 1; j <= m; j++) level[folder "/" names[j]] = i
      }
      level[folder "/top"] = folder == "core" ? 0 : n + 1
      haslayers[folder] = 1
    }
    # The layer of a path inside a layered folder: its first subfolder,
    # "chief" for the chief header, "top" for the other files at the top.
    function layer(path, folder,   rest) {
      rest = substr(path, length(folder) + 2)
      if (index(rest, "/")) return substr(rest, 1, index(rest, "/") - 1)
      if (folder == "core") return rest == "base_api.h" ? "chief" : "top"
      return chief(path, folder) ? "chief" : "top"
    }
    # Empty when a file of a layered folder may include another of it.
    function within(folder, from, to,   fw, tw) {
      fw = layer(from, folder); tw = layer(to, folder)
      if (fw == tw) return ""
      if (tw == "chief") return folder != "core" || fw == "api" ? "" : "only api includes the chief header"
      if (fw == "chief") return ""
      if (!((folder "/" fw) in level)) return folder "/" fw " is not a layer (scripts/check-includes.sh lists them)"
      if (!((folder "/" tw) in level)) return folder "/" tw " is not a layer (scripts/check-includes.sh lists them)"
      fw = folder "/" fw; tw = folder "/" tw
      if (level[tw] > level[fw]) return "points upward: " fw " includes " tw
      if (level[tw] == level[fw]) return "points across: " fw " includes " tw " of its own level"
      return ""
    }
    # The deliverable folder of a path: windows/, plugins/ and programs/
    # hold one deliverable per subfolder.
    function deliverable(path,   parts, n) {
      n = split(path, parts, "/")
      if ((parts[1] == "windows" || parts[1] == "plugins" || parts[1] == "programs" || parts[1] == "outside") && n > 2)
        return parts[1] "/" parts[2]
      return parts[1]
    }
    function under(path, folder) { return index(path, folder "/") == 1 }
    function verdict(from, to,   top, fw, tw, own, other) {
      top = substr(from, 1, index(from, "/") - 1)
      if (under(to, "platform/internal") && top != "platform") return "platform/internal is the platform'"'"'s own"
      if (top == "tools" || top == "tests" || top == "bench") return ""
      if (top == "platform") return under(to, "platform") ? "" : "the platform includes only itself"
      if (top == "kit")
        return under(to, "kit") || under(to, "platform") ? "" : "the kit includes only itself and the platform"
      if (top == "core") {
        if (under(to, "kit") || under(to, "platform")) return ""
        if (!under(to, "core")) return "the core includes only itself, the kit and the platform"
        return within("core", from, to)
      }
      own = deliverable(from)
      if (under(to, own)) return own in haslayers ? within(own, from, to) : ""
      if (under(to, "kit") || under(to, "platform")) return ""
      if (under(to, "core")) return index(substr(to, 6), "/") ? "another deliverable includes only the core'"'"'s top headers" : ""
      other = deliverable(to)
      if (other == "common") return rank(own) > rank("common") ? "" : "points upward: " own " includes common"
      if (!chief(to, other)) return "includes another deliverable (" other ")"
      if (rank(other) > rank(own)) return "points upward: " own " includes the chief header of " other
      return ""
    }
    # The layers of the deliverables around the core.
    function rank(d,   top) {
      top = d; sub(/\/.*/, "", top)
      if (top == "host") return 4
      if (top == "shell") return 3
      if (top == "common") return 1
      return 2
    }
    # The chief header of a deliverable: the "*_api.h" at the top of its folder.
    function chief(path, d,   rest) {
      rest = substr(path, length(d) + 2)
      return index(rest, "/") == 0 && rest ~ /_api\.h$/
    }
    {
      # file:line:text
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      match(text, /"[^"]+"/)
      to = substr(text, RSTART + 1, RLENGTH - 2)
      why = verdict(file, to)
      if (why != "") {
        printf "%s:%s: #include \"%s\": %s\n", file, line, to, why
        bad = 1
      }
    }
    END {
      if (bad) {
        print "check-includes: includes that point upward or across deliverables (see above)" > "/dev/stderr"
        exit 1
      }
    }
  '
