#!/usr/bin/env bash
# The publishers' guide stands alone, as the release package holds it without the project's other
# documents: every link in it leads to one of its own headings, and it names no other document of
# the project (the README, a file in docs/). A heading's anchor is made as the usual Markdown
# viewers make it: lower case, marks other than hyphens dropped, each blank a hyphen.
#   guide_links_test.sh <source folder>
set -euo pipefail
guide="$1/docs/publishers-guide.md"

perl -ne '
  BEGIN { $failed = 0 }
  # Code blocks hold commands and samples, not links or headings.
  if (/^```/) { $fenced = !$fenced; next }
  next if $fenced || /^    /;
  if (/^#+ (.*)$/) {
    (my $anchor = lc $1) =~ s/[^\w\- ]//g;
    $anchor =~ s/ /-/g;
    $anchors{$anchor} = 1;
  }
  while (/\]\(([^)]*)\)/g) { push @links, [$., $1] }
  if (/\bREADME\b|\bdocs\/\w/) { print "line $.: names another document: $_"; $failed = 1 }
  END {
    for (@links) {
      my ($line, $target) = @$_;
      if ($target !~ /^#(.+)$/) {
        print "line $line: a link out of the guide: $target\n";
        $failed = 1;
      } elsif (!$anchors{$1}) {
        print "line $line: a link to no heading of the guide: $target\n";
        $failed = 1;
      }
    }
    unless (%anchors) {
      print "no heading found\n";
      $failed = 1;
    }
    exit $failed;
  }' "$guide"
