#!/usr/bin/env bash
# Makes the metafile fixtures with LibreOffice (Debian 12: libreoffice-draw, libreoffice-math 7.4).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
office() { soffice --headless "$@" >/dev/null 2>&1; }
# The equation: MathML -> a Math document -> embedded in a Draw page of 6 x 2 cm.
office --convert-to odf --outdir "$work" equation.mml
python3 make_equation_odg.py "$work/equation.odf" "$work/equation-raw.odg"
office --convert-to odg --outdir "$work/lo" "$work/equation-raw.odg"
python3 set_page.py "$work/lo/equation-raw.odg" "$work/equation.odg" 6cm 2cm
# The drawing: shapes and a Czech line of text on a Draw page of 8 x 6 cm.
office --convert-to odg --outdir "$work/lo" drawing.fodg
python3 set_page.py "$work/lo/drawing.odg" "$work/drawing.odg" 8cm 6cm
for name in equation drawing; do
    for kind in wmf emf; do
        office --convert-to "$kind" --outdir "$work/out" "$work/$name.odg"
        cp "$work/out/$name.$kind" "lo-$name.$kind"
    done
done
# The stored rich text with the equation as an OLE object.
python3 make_ole_rtf.py lo-equation.wmf ole-equation.rtf
