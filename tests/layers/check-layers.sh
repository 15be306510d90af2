#!/bin/sh
# The folders of src/ depend on each other one way only: every project #include
# must point to a folder the including folder may use, and no two folders may
# include each other. Prints each offending include; exit status 1 when there is one.
src=${1:-$(dirname "$0")/../../src}
cd "$src" || exit 2

grep -rn --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' . |
awk '
BEGIN {
    # The folders each folder may include besides itself.
    allowed["model"] = ""
    allowed["storage"] = "model"
    allowed["evaluation"] = "model"
    allowed["libraries"] = "model storage"
    allowed["session"] = "model storage evaluation libraries"
    allowed["drawing"] = "model storage evaluation libraries session"
    allowed["repository"] = "model storage evaluation libraries session"
    allowed["cli"] = "model storage evaluation libraries session drawing repository"
    allowed["ui"] = "model storage evaluation libraries session drawing repository"
    allowed["app"] = "model storage evaluation libraries session drawing ui repository"
    bad = 0
}
{
    # ./folder/file.cpp:line:#include "target"
    split($0, parts, ":")
    file = substr(parts[1], 3)
    line = parts[2]
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    from = file; sub(/\/.*$/, "", from)
    to = target; sub(/\/.*$/, "", to)
    fromdir = file; sub(/\/[^\/]*$/, "", fromdir)
    todir = target; sub(/\/[^\/]*$/, "", todir)
    if (fromdir != todir)
        edge[fromdir " " todir] = 1
    if (from != to && index(" " allowed[from] " ", " " to " ") == 0) {
        print file ":" line ": " from " may not include " target
        bad = 1
    }
}
END {
    for (e in edge) {
        split(e, ab, " ")
        if ((ab[2] " " ab[1]) in edge && ab[1] < ab[2]) {
            print ab[1] " and " ab[2] " include each other"
            bad = 1
        }
    }
    exit bad
}'
