# make_equation_odg.py FORMULA.odf OUT.odg: a Draw page holding the formula of FORMULA.odf as an embedded object.
import sys, zipfile
ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" '
      'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"')
content = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document-content {ns} office:version="1.3"><office:body><office:drawing>
<draw:page draw:name="page1" draw:master-page-name="Default">
<draw:frame svg:x="0cm" svg:y="0cm" svg:width="6cm" svg:height="2cm">
<draw:object xlink:href="./Object 1" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/>
</draw:frame></draw:page></office:drawing></office:body></office:document-content>'''
styles = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles {ns} office:version="1.3">
<office:automatic-styles><style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm"
 fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="6cm" fo:page-height="2cm"/>
</style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
</office:document-styles>'''
manifest = f'''<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest {ns} manifest:version="1.3">
<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.graphics"/>
<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>
<manifest:file-entry manifest:full-path="Object 1/" manifest:media-type="application/vnd.oasis.opendocument.formula"/>
<manifest:file-entry manifest:full-path="Object 1/content.xml" manifest:media-type="text/xml"/>
<manifest:file-entry manifest:full-path="Object 1/settings.xml" manifest:media-type="text/xml"/>
</manifest:manifest>'''
formula = zipfile.ZipFile(sys.argv[1])
with zipfile.ZipFile(sys.argv[2], 'w') as odg:
    odg.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.graphics')
    odg.writestr('content.xml', content, zipfile.ZIP_DEFLATED)
    odg.writestr('styles.xml', styles, zipfile.ZIP_DEFLATED)
    odg.writestr('Object 1/content.xml', formula.read('content.xml'), zipfile.ZIP_DEFLATED)
    odg.writestr('Object 1/settings.xml', formula.read('settings.xml'), zipfile.ZIP_DEFLATED)
    odg.writestr('META-INF/manifest.xml', manifest, zipfile.ZIP_DEFLATED)
