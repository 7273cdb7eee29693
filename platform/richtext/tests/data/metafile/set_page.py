# set_page.py IN.odg OUT.odg WIDTH HEIGHT: copies a Draw package with its page set to WIDTH x HEIGHT, no margins.
import re, sys, zipfile
source, target, width, height = sys.argv[1:5]
layout = (f'fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" '
          f'fo:page-width="{width}" fo:page-height="{height}"')
with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, 'w') as dst:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename == 'styles.xml':
            data = re.sub(rb'fo:margin-top="[^"]*" fo:margin-bottom="[^"]*" fo:margin-left="[^"]*" '
                          rb'fo:margin-right="[^"]*" fo:page-width="[^"]*" fo:page-height="[^"]*"',
                          layout.encode(), data)
        dst.writestr(item, data)
