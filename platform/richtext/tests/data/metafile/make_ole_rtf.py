# make_ole_rtf.py PICTURE.wmf OUT.rtf: a stored answer text holding an equation object ("Equation.3") whose
# shown picture is PICTURE.wmf, as word processors write them: the metafile without its 22-byte placeable
# header (RTF gives the size in \picw, \pich and the goal size instead). The object's own data is a short
# stand-in (an OLE1 header and 40 bytes): it is kept, never read.
import struct, sys
picture = open(sys.argv[1], 'rb').read()
left, top, right, bottom, inch = struct.unpack('<hhhhH', picture[6:16])
width_twips = (right - left) * 1440 // inch
height_twips = (bottom - top) * 1440 // inch
data = bytes.fromhex('0105000002000000') + b'\x11' * 40
def lines(raw):
    text = raw.hex()
    return '\n'.join(text[i:i + 64] for i in range(0, len(text), 64))
rtf = ('{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}\n'
       '\\pard\\f0\\fs20 Ko\\\'f8eny rovnice: {\\object\\objemb{\\*\\objclass Equation.3}'
       f'\\objw{width_twips}\\objh{height_twips}{{\\*\\objdata\n{lines(data)}\n}}'
       f'{{\\result{{\\pict\\wmetafile8\\picw{(right - left) * 2540 // inch}\\pich{(bottom - top) * 2540 // inch}'
       f'\\picwgoal{width_twips}\\pichgoal{height_twips}\n{lines(picture[22:])}\n}}}}}} konec.\\par\n}}\n')
open(sys.argv[2], 'w', newline='\n').write(rtf)
