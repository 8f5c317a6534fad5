#!/usr/bin/env perl
# Checks the relative links of a tree's documentation: README.md and
# docs/*.md under ROOT. Every link that is not to another site must lead to
# a file or directory that exists, and a link with #anchor to a heading of
# its Markdown file (anchors made as the usual Markdown hosts make them).
# Links in code blocks and code spans are not links. Prints one line for
# each link that leads nowhere and exits 1 when there is one.
#   check_links.pl ROOT
use strict;
use warnings;
use File::Basename qw(dirname);
use File::Spec;

my $root = shift @ARGV or die "usage: check_links.pl ROOT\n";
my @files = grep { -f } ("$root/README.md", sort glob("$root/docs/*.md"));
die "check_links: no README.md or docs/*.md under $root\n" unless @files;

# The text of a file outside its code blocks, code lines blanked so that
# line numbers hold, and its headings' anchors.
my %prose;
my %anchors;

sub slurp {
  my ($file) = @_;
  open(my $in, '<:encoding(UTF-8)', $file) or die "check_links: $file: $!\n";
  local $/;
  my $text = <$in>;
  close $in;
  return $text;
}

sub anchor_of {
  my ($heading) = @_;
  my $text = lc $heading;
  $text =~ s/\[([^\]]*)\]\([^)]*\)/$1/g;  # a link's text stays, not its target
  $text =~ s/[^\w\- ]//g;                 # punctuation and backticks go
  $text =~ s/ /-/g;
  return $text;
}

sub read_file {
  my ($file) = @_;
  return if exists $prose{$file};
  my @lines = split /\n/, slurp($file), -1;
  my ($fence, $previous_blank, $in_indented) = ('', 1, 0);
  my %seen;
  my @kept;
  for my $line (@lines) {
    if ($fence ne '') {
      $fence = '' if $line =~ /^\s*\Q$fence\E\s*$/;
      push @kept, '';
      next;
    }
    if ($line =~ /^\s*(```+|~~~+)/) {
      $fence = $1;
      push @kept, '';
      next;
    }
    # An indented code block starts after a blank line.
    if ($line =~ /^(    |\t)/ && ($previous_blank || $in_indented)) {
      $in_indented = 1;
      push @kept, '';
      next;
    }
    $in_indented = 0 unless $line =~ /^\s*$/;
    $previous_blank = $line =~ /^\s*$/;
    if ($line =~ /^#{1,6}\s+(.*?)\s*#*\s*$/) {
      my $anchor = anchor_of($1);
      my $count = $seen{$anchor}++;
      $anchors{$file}{$count ? "$anchor-$count" : $anchor} = 1;
    }
    push @kept, $line;
  }
  $prose{$file} = join("\n", @kept);
}

my $broken = 0;
for my $file (@files) {
  read_file($file);
  my $text = $prose{$file};
  # Code spans may run over a line end; they are blanked, their line ends kept.
  $text =~ s/(`+)(.*?)\1/my $s = $2; $s =~ tr\/\n\/\/cd; $s/gse;
  while ($text =~ /!?\[[^\]]*\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)/g) {
    my $target = $1;
    my $line = 1 + (() = substr($text, 0, $-[0]) =~ /\n/g);
    next if $target =~ /^[A-Za-z][A-Za-z0-9+.-]*:/;  # another site, mail
    my ($path, $anchor) = $target =~ /^([^#]*)(?:#(.*))?$/;
    my $where = $path eq '' ? $file : File::Spec->catfile(dirname($file), $path);
    my $shown = File::Spec->abs2rel($file, $root);
    if (!-e $where) {
      print "$shown:$line: $target leads nowhere: no file $path\n";
      $broken = 1;
      next;
    }
    next unless defined $anchor && $anchor ne '';
    if ($where !~ /\.md$/ || !-f $where) {
      print "$shown:$line: $target leads nowhere: $path has no headings\n";
      $broken = 1;
      next;
    }
    read_file($where);
    unless ($anchors{$where}{$anchor}) {
      print "$shown:$line: $target leads nowhere: no heading #$anchor in " . ($path eq '' ? 'this page' : $path) . "\n";
      $broken = 1;
    }
  }
}
exit $broken;
