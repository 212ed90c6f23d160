#!/usr/bin/perl
# Reads an XWD screenshot (xwd -root -silent) on standard input and prints its most common colour as
# rrggbb, that colour's share of the screen in percent and the number of colours on it.
use strict;
use warnings;
binmode STDIN;
local $/;
my $data = <STDIN>;
die "not an XWD screenshot\n" unless defined $data && length($data) >= 100;
my @h = unpack("N25", $data);
my ($headerSize, $width, $height, $byteOrder, $bitsPerPixel, $bytesPerLine, $colours) =
    @h[0, 4, 5, 7, 11, 12, 19];
die "a screen of $bitsPerPixel bits a pixel (expected 32)\n" unless $bitsPerPixel == 32;
my $at = $headerSize + $colours * 12;
die "the screenshot is cut short\n" if length($data) < $at + $height * $bytesPerLine;
my %count;
for my $y (0 .. $height - 1) {
  $count{$_ & 0xffffff}++ for unpack($byteOrder ? "N*" : "V*", substr($data, $at + $y * $bytesPerLine, $width * 4));
}
my ($top) = sort { $count{$b} <=> $count{$a} } keys %count;
printf "%06x %d %d\n", $top, 100 * $count{$top} / ($width * $height), scalar(keys %count);
