#!/usr/bin/env python3
"""Write the two example documents in examples/.

  examples/main.docx   a four-page services agreement between two fictional
                       companies: title, parties, recitals, numbered clauses
                       (1. / 1.1 / (a) from one multi-level list in
                       word/numbering.xml), a payment table, a header, a
                       footer with page fields and one footnote.
  examples/rider.docx  the same document plus tracked changes and comments
                       by two authors, "Ann Example" and "Ben Sample".
                       Rejecting every change in the rider gives back the
                       text of main.docx.

Both files are built from one description of the document below, so they
cannot drift apart.  The output is deterministic (fixed zip timestamps and
entry order, DEFLATE), so rerunning leaves the files byte-identical:

    python3 tools/make_examples.py            # writes examples/*.docx
    python3 tools/make_examples.py --out DIR  # writes DIR/*.docx instead

Python 3 standard library only.
"""
import argparse
import os
import sys
import zipfile
from xml.sax.saxutils import escape

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
W_NS = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
MC_NS = 'http://schemas.openxmlformats.org/markup-compatibility/2006'
W14_NS = 'http://schemas.microsoft.com/office/word/2010/wordml'
W15_NS = 'http://schemas.microsoft.com/office/word/2012/wordml'

# Namespace declarations Word puts on the root of every story part.
STORY_NS = (
    'xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" '
    'xmlns:mc="' + MC_NS + '" '
    'xmlns:o="urn:schemas-microsoft-com:office:office" '
    'xmlns:r="' + R_NS + '" '
    'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" '
    'xmlns:v="urn:schemas-microsoft-com:vml" '
    'xmlns:wp14="http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing" '
    'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
    'xmlns:w10="urn:schemas-microsoft-com:office:word" '
    'xmlns:w="' + W_NS + '" '
    'xmlns:w14="' + W14_NS + '" '
    'xmlns:w15="' + W15_NS + '" '
    'xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup" '
    'xmlns:wpi="http://schemas.microsoft.com/office/word/2010/wordprocessingInk" '
    'xmlns:wne="http://schemas.microsoft.com/office/word/2006/wordml" '
    'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
    'mc:Ignorable="w14 w15 wp14"'
)
SHORT_NS = ('xmlns:mc="' + MC_NS + '" xmlns:r="' + R_NS + '" xmlns:w="' + W_NS + '" '
            'xmlns:w14="' + W14_NS + '" xmlns:w15="' + W15_NS + '" mc:Ignorable="w14 w15"')

ZIP_TIME = (2026, 11, 4, 16, 0, 0)

AUTHORS = {
    'ann': ('Ann Example', 'AE'),
    'ben': ('Ben Sample', 'BS'),
}


def attr(value):
    return escape(str(value), {'"': '&quot;'})


# ---------------------------------------------------------------------------
# Document model.  A paragraph is a dict; its content is a list of segments:
#   ('t', text, fmt)                       plain text in both documents
#   ('ins', who, date, text, fmt)          inserted in the rider only
#   ('del', who, date, text, fmt)          base text, deleted in the rider
#   ('fmt', who, date, text, new, old)     formatting changed in the rider
#   ('cs', cid) / ('ce', cid)              comment range start / end (rider)
#   ('fn', fid)                            footnote reference
#   ('fnref',)                             the mark inside a footnote
#   ('field', instr, shown)                a complex field such as PAGE
#   ('tab',)                               a tab character
# fmt is a string of flags: 'b' bold, 'i' italic.
# ---------------------------------------------------------------------------

def T(text, fmt=''):
    return ('t', text, fmt)


def INS(who, date, text, fmt=''):
    return ('ins', who, date, text, fmt)


def DEL(who, date, text, fmt=''):
    return ('del', who, date, text, fmt)


def FMT(who, date, text, new, old=''):
    return ('fmt', who, date, text, new, old)


def P(style, *segs, **kw):
    p = {'style': style, 'segs': list(segs)}
    p.update(kw)
    return p


def clause(level, *segs, **kw):
    """A paragraph of the clause list: level 0 = 1., 1 = 1.1, 2 = (a)."""
    style = 'Heading1' if level == 0 else 'ListParagraph'
    return P(style, *segs, num=(1, level), **kw)


SUPPLIER = 'Quillon Data Services Limited'
CUSTOMER = 'Brackenfold Logistics Limited'

# Change dates: Ann worked on 3 November 2026, Ben on 4 November 2026.
A1, A2, A3, A4, A5 = ('2026-11-03T10:15:00Z', '2026-11-03T10:22:00Z',
                      '2026-11-03T10:31:00Z', '2026-11-03T10:47:00Z',
                      '2026-11-03T10:52:00Z')
B1, B2, B3, B4, B5 = ('2026-11-04T14:05:00Z', '2026-11-04T14:12:00Z',
                      '2026-11-04T14:20:00Z', '2026-11-04T14:26:00Z',
                      '2026-11-04T14:40:00Z')

COMMENTS = [
    # (id, author, date, text)
    (0, 'ann', A5, 'Our payment run is monthly, so we cannot pay within 30 days. '
                   '45 days is our standard term for all suppliers.'),
    (1, 'ben', B5, 'The Supplier cannot accept liability for loss of data. '
                   'Please reinstate, or propose a separate cap for data loss.'),
]

BODY = [
    P('Title', T('Master Services Agreement')),
    P('Normal', T('This Agreement is dated 3 November 2026.'), jc='center'),
    P('Heading2', T('Parties')),
    P('ListParagraph',
      T(SUPPLIER, 'b'),
      T(', a company incorporated in England and Wales with company number 12345678, '
        'whose registered office is at 14 Harrow Wharf, Leeds LS1 4XY (the \u201c'),
      T('Supplier', 'b'), T('\u201d); and'), num=(2, 0)),
    P('ListParagraph',
      T(CUSTOMER, 'b'),
      T(', a company incorporated in England and Wales with company number 87654321, '
        'whose registered office is at Unit 7, Fenwick Park, Doncaster DN4 9QZ (the \u201c'),
      T('Customer', 'b'), T('\u201d).'), num=(2, 0)),
    P('Heading2', T('Background')),
    P('ListParagraph', T('The Supplier provides managed hosting, support and data '
                         'migration services to businesses in the logistics sector.'),
      num=(3, 0)),
    P('ListParagraph', T('The Customer wishes to appoint the Supplier to provide those '
                         'services on the terms of this Agreement.'), num=(3, 0)),
    P('Heading2', T('Agreed terms')),

    clause(0, T('Definitions and interpretation')),
    clause(1, T('In this Agreement the following definitions apply:')),
    clause(2, T('\u201cCharges\u201d', 'b'),
           T(' means the charges payable by the Customer for the Services, as set out '
             'in clause 3;')),
    clause(2, FMT('ben', B4, '\u201cCommencement Date\u201d', 'b', ''),
           T(' means 1 December 2026; and')),
    clause(2, T('\u201cServices\u201d', 'b'),
           T(' means the managed hosting, support and data migration services to be '
             'provided by the Supplier under this Agreement.')),
    clause(1, T('Clause headings do not affect the interpretation of this Agreement. '
                'References to clauses are to the clauses of this Agreement.')),

    clause(0, T('Supply of the Services')),
    clause(1, T('The Supplier shall provide the Services from the Commencement Date with '
                'reasonable skill and care and in accordance with Good Industry Practice.'),
           ('fn', 1)),
    # Enter pressed at the end of 2.2 with tracking on: Word marks 2.2's paragraph mark as inserted,
    # and the new paragraph keeps the original mark.
    clause(1, T('The Supplier shall meet '), DEL('ben', B1, 'or exceed '),
           T('the service levels agreed between the parties in writing from time to time.'),
           mark_ins=('ann', A3)),
    clause(1, INS('ann', A3, 'The Supplier shall appoint a named account manager who '
                             'shall be the Customer\u2019s main point of contact for the '
                             'Services.'), new_only=True),

    clause(0, T('Charges and payment')),
    clause(1, T('In consideration of the Services the Customer shall pay the Charges in '
                'the following instalments:'), keep_next=True),
    {'table': [
        [[T('Instalment', 'b')], [T('Due date', 'b')], [T('Amount (GBP, excluding VAT)', 'b')]],
        [[T('1')], [T('1 December 2026')], [T('12,500.00')]],
        [[T('2')], [T('1 March 2027')], [T('12,500.00')]],
        [[T('3')], [T('1 June 2027'), INS('ben', B2, ' or go-live, if earlier')],
         [T('15,000.00')]],
    ]},
    clause(1, T('The Supplier shall invoice each instalment on its due date, and the '
                'Customer shall pay each valid invoice within '),
           ('cs', 0), DEL('ann', A2, '30'), INS('ann', A2, '45'), ('ce', 0),
           T(' days of receipt.'), space_before=True),
    clause(1, T('If the Customer fails to pay any amount by its due date, interest shall '
                'accrue on the overdue amount at 4% a year above the Bank of England base '
                'rate from the due date until payment.')),

    clause(0, T('Term and termination')),
    clause(1, T('This Agreement starts on the Commencement Date and continues for an '
                'initial term of 24 months, after which it continues until terminated in '
                'accordance with this clause 4.')),
    clause(1, T('Either party may terminate this Agreement by giving '),
           INS('ann', A1, 'not less than '),
           T('90 days\u2019 written notice to the other party, to expire on or after the '
             'end of the initial term.')),
    clause(1, T('Either party may terminate this Agreement with immediate effect by '
                'written notice if the other party:')),
    clause(2, T('commits a material breach of this Agreement which is not remedied within '
                '30 days of a written request to remedy it; or')),
    clause(2, T('becomes insolvent, enters into administration or liquidation, or ceases '
                'to carry on business.')),

    clause(0, T('Confidentiality')),
    clause(1, T('Each party shall keep confidential all information of a confidential '
                'nature disclosed to it by the other party, and shall not use that '
                'information except to perform its obligations under this Agreement.')),
    clause(1, T('Clause 5.1 does not apply to information which is or becomes public '
                'knowledge other than through a breach of this Agreement, or which a party '
                'is required to disclose by law.')),

    clause(0, T('Limitation of liability')),
    clause(1, T('Nothing in this Agreement limits or excludes either party\u2019s liability '
                'for death or personal injury caused by its negligence, or for fraud.')),
    clause(1, T('Subject to clause 6.1, each party\u2019s total liability under or in '
                'connection with this Agreement shall not exceed the total Charges paid in '
                'the 12 months before the event giving rise to the claim.')),
    clause(1, T('Subject to clause 6.1, neither party shall be liable for any loss of '
                'profits'), ('cs', 1), DEL('ann', A4, ', loss of data'), ('ce', 1),
           T(' or any indirect or consequential loss.')),

    clause(0, T('General')),
    clause(1, T('Any notice under this Agreement shall be in writing and delivered by hand '
                'or by recorded delivery to the other party\u2019s registered office.')),
    clause(1, T('This Agreement constitutes the entire agreement between the parties and '
                'supersedes all earlier arrangements relating to its subject matter.')),
    clause(1, T('This Agreement and any dispute arising out of it are governed by the law '
                'of England and Wales, and the courts of England and Wales have exclusive '
                'jurisdiction.')),

    P('Heading2', T('Signatures'), page_break=True),
    P('Normal', T('This Agreement has been entered into on the date stated at the '
                  'beginning of it.')),
    P('Normal', T('Signed by Maria Ostrander, director, for and on behalf of '),
      T(SUPPLIER, 'b'), space_before=True),
    P('Normal', ('tab',), T('......................................'), tabs=True),
    P('Normal', T('Signed by Tomas Haldane, director, for and on behalf of '),
      T(CUSTOMER, 'b'), space_before=True),
    P('Normal', ('tab',), T('......................................'), tabs=True),
]

FOOTNOTES = [
    (1, P('FootnoteText', ('fnref',),
          T(' \u201cGood Industry Practice\u201d means the degree of skill, care, diligence '
            'and foresight '), INS('ben', B3, 'reasonably '),
          T('expected of a skilled and experienced supplier of services similar to the '
            'Services.'))),
]

HEADER = [P('Header', T('Master Services Agreement'), ('tab',), ('tab',),
            T('Quillon / Brackenfold'))]
FOOTER = [P('Footer', ('tab',), T('Page '), ('field', 'PAGE', '1'), T(' of '),
            ('field', 'NUMPAGES', '4'))]


# ---------------------------------------------------------------------------
# Rendering
# ---------------------------------------------------------------------------

class Renderer:
    """Turns the model into WordprocessingML, either as the main document
    (rider=False: insertions left out, deletions kept as plain text, old
    formatting, no comments) or as the rider (with all the markup)."""

    def __init__(self, rider):
        self.rider = rider
        self.next_id = 2  # 0 and 1 are the comments; every id is unique

    def rev_id(self):
        i = self.next_id
        self.next_id += 1
        return i

    def rev_attrs(self, who, date):
        return 'w:id="%d" w:author="%s" w:date="%s"' % (self.rev_id(), attr(AUTHORS[who][0]), date)

    @staticmethod
    def rpr_inner(fmt, style=None):
        out = ''
        if style:
            out += '<w:rStyle w:val="%s"/>' % style
        if 'b' in fmt:
            out += '<w:b/><w:bCs/>'
        if 'i' in fmt:
            out += '<w:i/><w:iCs/>'
        return out

    @staticmethod
    def text_el(tag, text):
        sp = ' xml:space="preserve"' if text != text.strip() else ''
        return '<w:%s%s>%s</w:%s>' % (tag, sp, escape(text), tag)

    def run(self, text, fmt='', deleted=False, change=None):
        inner = self.rpr_inner(fmt)
        if change:
            inner += change
        rpr = '<w:rPr>%s</w:rPr>' % inner if inner else ''
        return '<w:r>%s%s</w:r>' % (rpr, self.text_el('delText' if deleted else 't', text))

    def base_segments(self, segs):
        """The segments as the main document has them, adjacent plain text
        with the same formatting merged into one run."""
        out = []
        for s in segs:
            k = s[0]
            if k == 't':
                item = ('t', s[1], s[2])
            elif k == 'del':
                item = ('t', s[3], s[4])
            elif k == 'fmt':
                item = ('t', s[3], s[5])
            elif k in ('ins', 'cs', 'ce'):
                continue
            else:
                item = s
            if item[0] == 't' and out and out[-1][0] == 't' and out[-1][2] == item[2]:
                out[-1] = ('t', out[-1][1] + item[1], item[2])
            else:
                out.append(item)
        return out

    def segments(self, segs):
        if not self.rider:
            segs = self.base_segments(segs)
        out = []
        for s in segs:
            k = s[0]
            if k == 't':
                out.append(self.run(s[1], s[2]))
            elif k == 'ins':
                out.append('<w:ins %s>%s</w:ins>' % (self.rev_attrs(s[1], s[2]),
                                                     self.run(s[3], s[4])))
            elif k == 'del':
                out.append('<w:del %s>%s</w:del>' % (self.rev_attrs(s[1], s[2]),
                                                     self.run(s[3], s[4], deleted=True)))
            elif k == 'fmt':
                old = self.rpr_inner(s[5])
                change = '<w:rPrChange %s>%s</w:rPrChange>' % (
                    self.rev_attrs(s[1], s[2]),
                    '<w:rPr>%s</w:rPr>' % old if old else '<w:rPr/>')
                out.append(self.run(s[3], s[4], change=change))
            elif k == 'cs':
                out.append('<w:commentRangeStart w:id="%d"/>' % s[1])
            elif k == 'ce':
                out.append('<w:commentRangeEnd w:id="%d"/>'
                           '<w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr>'
                           '<w:commentReference w:id="%d"/></w:r>' % (s[1], s[1]))
            elif k == 'fn':
                out.append('<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr>'
                           '<w:footnoteReference w:id="%d"/></w:r>' % s[1])
            elif k == 'fnref':
                out.append('<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr>'
                           '<w:footnoteRef/></w:r>')
            elif k == 'tab':
                out.append('<w:r><w:tab/></w:r>')
            elif k == 'field':
                out.append('<w:r><w:fldChar w:fldCharType="begin"/></w:r>'
                           '<w:r><w:instrText xml:space="preserve"> %s </w:instrText></w:r>'
                           '<w:r><w:fldChar w:fldCharType="separate"/></w:r>'
                           '<w:r><w:rPr><w:noProof/></w:rPr><w:t>%s</w:t></w:r>'
                           '<w:r><w:fldChar w:fldCharType="end"/></w:r>' % (s[1], s[2]))
            else:
                raise ValueError('unknown segment %r' % (k,))
        return ''.join(out)

    def paragraph(self, p):
        if p.get('new_only') and not self.rider:
            # A paragraph that exists only in the rider.
            assert all(s[0] == 'ins' for s in p['segs'])
            return ''
        ppr = ''
        if p['style'] != 'Normal':
            ppr += '<w:pStyle w:val="%s"/>' % p['style']
        if p.get('keep_next'):
            ppr += '<w:keepNext/>'
        if p.get('page_break'):
            ppr += '<w:pageBreakBefore/>'
        if p.get('num'):
            ppr += '<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>' % (
                p['num'][1], p['num'][0])
        if p.get('tabs'):
            ppr += '<w:tabs><w:tab w:val="left" w:pos="4820"/></w:tabs>'
        if p.get('space_before'):
            ppr += '<w:spacing w:before="240"/>'
        if p.get('jc'):
            ppr += '<w:jc w:val="%s"/>' % p['jc']
        if p.get('mark_ins') and self.rider:
            who, date = p['mark_ins']
            ppr += '<w:rPr><w:ins %s/></w:rPr>' % self.rev_attrs(who, date)
        ppr = '<w:pPr>%s</w:pPr>' % ppr if ppr else ''
        return '<w:p>%s%s</w:p>' % (ppr, self.segments(p['segs']))

    def table(self, rows):
        widths = [1800, 3206, 3300]
        out = ['<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/>'
               '<w:tblW w:w="%d" w:type="dxa"/><w:tblInd w:w="720" w:type="dxa"/>'
               '<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" '
               'w:lastColumn="0" w:noHBand="0" w:noVBand="1"/></w:tblPr><w:tblGrid>' % sum(widths)]
        out += ['<w:gridCol w:w="%d"/>' % w for w in widths]
        out.append('</w:tblGrid>')
        for n, row in enumerate(rows):
            out.append('<w:tr>')
            if n == 0:
                out.append('<w:trPr><w:tblHeader/></w:trPr>')
            for c, cell in enumerate(row):
                jc = '<w:jc w:val="right"/>' if c == 2 else '<w:jc w:val="left"/>'
                out.append('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>'
                           '<w:p><w:pPr><w:spacing w:before="60" w:after="60"/>%s</w:pPr>'
                           '%s</w:p></w:tc>' % (widths[c], jc, self.segments(cell)))
            out.append('</w:tr>')
        out.append('</w:tbl>')
        return ''.join(out)

    def blocks(self, blocks):
        return ''.join(self.table(b['table']) if 'table' in b else self.paragraph(b)
                       for b in blocks)


SECT_PR = ('<w:sectPr><w:headerReference w:type="default" r:id="rId6"/>'
           '<w:footerReference w:type="default" r:id="rId7"/>'
           '<w:pgSz w:w="11906" w:h="16838"/>'
           '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
           'w:header="708" w:footer="708" w:gutter="0"/>'
           '<w:cols w:space="708"/><w:docGrid w:linePitch="360"/></w:sectPr>')


def document_xml(r):
    return (DECL + '<w:document %s><w:body>%s%s</w:body></w:document>'
            % (STORY_NS, r.blocks(BODY), SECT_PR))


def footnotes_xml(r):
    out = [DECL, '<w:footnotes %s>' % STORY_NS,
           '<w:footnote w:type="separator" w:id="-1"><w:p><w:pPr>'
           '<w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
           '<w:r><w:separator/></w:r></w:p></w:footnote>',
           '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:pPr>'
           '<w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
           '<w:r><w:continuationSeparator/></w:r></w:p></w:footnote>']
    for fid, p in FOOTNOTES:
        out.append('<w:footnote w:id="%d">%s</w:footnote>' % (fid, r.paragraph(p)))
    out.append('</w:footnotes>')
    return ''.join(out)


def header_xml(r):
    return DECL + '<w:hdr %s>%s</w:hdr>' % (STORY_NS, r.blocks(HEADER))


def footer_xml(r):
    return DECL + '<w:ftr %s>%s</w:ftr>' % (STORY_NS, r.blocks(FOOTER))


def comments_xml():
    out = [DECL, '<w:comments %s>' % STORY_NS]
    for cid, who, date, text in COMMENTS:
        name, initials = AUTHORS[who]
        out.append('<w:comment w:id="%d" w:author="%s" w:date="%s" w:initials="%s">'
                   '<w:p><w:pPr><w:pStyle w:val="CommentText"/></w:pPr>'
                   '<w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr>'
                   '<w:annotationRef/></w:r>'
                   '<w:r><w:t>%s</w:t></w:r></w:p></w:comment>'
                   % (cid, attr(name), date, initials, escape(text)))
    out.append('</w:comments>')
    return ''.join(out)


def numbering_xml():
    # Clause list: 1. / 1.1 / (a) / (i) / (A), legal style, all levels defined.
    clause_levels = [
        ('decimal', '%1.', 720, 720, '<w:rPr><w:b/><w:bCs/></w:rPr>'),
        ('decimal', '%1.%2', 720, 720, ''),
        ('lowerLetter', '(%3)', 1440, 720, ''),
        ('lowerRoman', '(%4)', 2160, 720, ''),
        ('upperLetter', '(%5)', 2880, 720, ''),
        ('decimal', '(%6)', 3600, 720, ''),
        ('lowerLetter', '%7)', 4320, 720, ''),
        ('lowerRoman', '%8)', 5040, 720, ''),
        ('decimal', '%9.', 5760, 720, ''),
    ]
    out = [DECL, '<w:numbering %s>' % STORY_NS,
           '<w:abstractNum w:abstractNumId="0"><w:nsid w:val="3C5A1F20"/>'
           '<w:multiLevelType w:val="multilevel"/><w:tmpl w:val="0809001F"/>'
           '<w:name w:val="Agreement Clauses"/>']
    for i, (fmt, text, left, hang, rpr) in enumerate(clause_levels):
        out.append('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="%s"/>'
                   '<w:lvlText w:val="%s"/><w:lvlJc w:val="left"/>'
                   '<w:pPr><w:ind w:left="%d" w:hanging="%d"/></w:pPr>%s</w:lvl>'
                   % (i, fmt, text, left, hang, rpr))
    out.append('</w:abstractNum>')

    def single(aid, nsid, fmt):
        return ('<w:abstractNum w:abstractNumId="%d"><w:nsid w:val="%s"/>'
                '<w:multiLevelType w:val="singleLevel"/><w:tmpl w:val="%s"/>'
                '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="%s"/>'
                '<w:lvlText w:val="(%%1)"/><w:lvlJc w:val="left"/>'
                '<w:pPr><w:ind w:left="720" w:hanging="720"/></w:pPr></w:lvl>'
                '</w:abstractNum>' % (aid, nsid, nsid[::-1], fmt))
    out.append(single(1, '5E2B7D41', 'decimal'))      # parties: (1), (2)
    out.append(single(2, '7A09C3B6', 'upperLetter'))  # recitals: (A), (B)
    for num_id in (1, 2, 3):
        out.append('<w:num w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>'
                   % (num_id, num_id - 1))
    out.append('</w:numbering>')
    return ''.join(out)


def styles_xml(rider):
    def style(kind, sid, name, body, default=False):
        d = ' w:default="1"' if default else ''
        return ('<w:style w:type="%s"%s w:styleId="%s"><w:name w:val="%s"/>%s</w:style>'
                % (kind, d, sid, name, body))

    out = [DECL, '<w:styles %s>' % SHORT_NS,
           '<w:docDefaults><w:rPrDefault><w:rPr>'
           '<w:rFonts w:ascii="Calibri" w:eastAsia="Calibri" w:hAnsi="Calibri" '
           'w:cs="Times New Roman"/><w:sz w:val="22"/><w:szCs w:val="22"/>'
           '<w:lang w:val="en-GB" w:eastAsia="en-US" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>'
           '<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/>'
           '</w:pPr></w:pPrDefault></w:docDefaults>',
           style('paragraph', 'Normal', 'Normal',
                 '<w:qFormat/><w:pPr><w:spacing w:after="120" w:line="264" w:lineRule="auto"/>'
                 '<w:jc w:val="both"/></w:pPr>', default=True),
           style('paragraph', 'Heading1', 'heading 1',
                 '<w:basedOn w:val="Normal"/><w:next w:val="ListParagraph"/>'
                 '<w:uiPriority w:val="9"/><w:qFormat/>'
                 '<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before="240" w:after="120"/>'
                 '<w:jc w:val="left"/><w:outlineLvl w:val="0"/></w:pPr>'
                 '<w:rPr><w:b/><w:bCs/><w:caps/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr>'),
           style('paragraph', 'Heading2', 'heading 2',
                 '<w:basedOn w:val="Normal"/><w:next w:val="Normal"/>'
                 '<w:uiPriority w:val="9"/><w:unhideWhenUsed/><w:qFormat/>'
                 '<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before="360" w:after="120"/>'
                 '<w:jc w:val="left"/><w:outlineLvl w:val="1"/></w:pPr>'
                 '<w:rPr><w:b/><w:bCs/><w:caps/><w:spacing w:val="10"/></w:rPr>'),
           style('character', 'DefaultParagraphFont', 'Default Paragraph Font',
                 '<w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/>', default=True),
           style('table', 'TableNormal', 'Normal Table',
                 '<w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/>'
                 '<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar>'
                 '<w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/>'
                 '<w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/>'
                 '</w:tblCellMar></w:tblPr>', default=True),
           style('numbering', 'NoList', 'No List',
                 '<w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/>', default=True),
           style('paragraph', 'Title', 'Title',
                 '<w:basedOn w:val="Normal"/><w:next w:val="Normal"/>'
                 '<w:uiPriority w:val="10"/><w:qFormat/>'
                 '<w:pPr><w:spacing w:before="240" w:after="360" w:line="240" w:lineRule="auto"/>'
                 '<w:jc w:val="center"/></w:pPr>'
                 '<w:rPr><w:b/><w:bCs/><w:caps/><w:spacing w:val="20"/>'
                 '<w:kern w:val="28"/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr>'),
           style('paragraph', 'ListParagraph', 'List Paragraph',
                 '<w:basedOn w:val="Normal"/><w:uiPriority w:val="34"/><w:qFormat/>'
                 '<w:pPr><w:ind w:left="720"/></w:pPr>'),
           style('paragraph', 'Header', 'header',
                 '<w:basedOn w:val="Normal"/><w:uiPriority w:val="99"/><w:unhideWhenUsed/>'
                 '<w:pPr><w:tabs><w:tab w:val="center" w:pos="4513"/>'
                 '<w:tab w:val="right" w:pos="9026"/></w:tabs>'
                 '<w:spacing w:after="0" w:line="240" w:lineRule="auto"/><w:jc w:val="left"/></w:pPr>'
                 '<w:rPr><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr>'),
           style('paragraph', 'Footer', 'footer',
                 '<w:basedOn w:val="Normal"/><w:uiPriority w:val="99"/><w:unhideWhenUsed/>'
                 '<w:pPr><w:tabs><w:tab w:val="center" w:pos="4513"/>'
                 '<w:tab w:val="right" w:pos="9026"/></w:tabs>'
                 '<w:spacing w:after="0" w:line="240" w:lineRule="auto"/><w:jc w:val="left"/></w:pPr>'
                 '<w:rPr><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr>'),
           style('paragraph', 'FootnoteText', 'footnote text',
                 '<w:basedOn w:val="Normal"/><w:uiPriority w:val="99"/><w:semiHidden/>'
                 '<w:unhideWhenUsed/>'
                 '<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/>'
                 '<w:jc w:val="left"/></w:pPr><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr>'),
           style('character', 'FootnoteReference', 'footnote reference',
                 '<w:basedOn w:val="DefaultParagraphFont"/><w:uiPriority w:val="99"/>'
                 '<w:semiHidden/><w:unhideWhenUsed/><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'),
           style('table', 'TableGrid', 'Table Grid',
                 '<w:basedOn w:val="TableNormal"/><w:uiPriority w:val="39"/>'
                 '<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
                 '<w:tblPr><w:tblBorders>'
                 '<w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/>'
                 '<w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/>'
                 '<w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/>'
                 '<w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/>'
                 '<w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/>'
                 '<w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/>'
                 '</w:tblBorders></w:tblPr>')]
    if rider:
        # Word adds these styles to a document when its first comment is made.
        out.append(style('character', 'CommentReference', 'annotation reference',
                         '<w:basedOn w:val="DefaultParagraphFont"/><w:uiPriority w:val="99"/>'
                         '<w:semiHidden/><w:unhideWhenUsed/>'
                         '<w:rPr><w:sz w:val="16"/><w:szCs w:val="16"/></w:rPr>'))
        out.append(style('paragraph', 'CommentText', 'annotation text',
                         '<w:basedOn w:val="Normal"/><w:uiPriority w:val="99"/><w:unhideWhenUsed/>'
                         '<w:pPr><w:spacing w:line="240" w:lineRule="auto"/><w:jc w:val="left"/>'
                         '</w:pPr><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr>'))
    out.append('</w:styles>')
    return ''.join(out)


def settings_xml(rider):
    return (DECL + '<w:settings xmlns:mc="%s" xmlns:o="urn:schemas-microsoft-com:office:office" '
            'xmlns:r="%s" xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" '
            'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:w10="urn:schemas-microsoft-com:office:word" '
            'xmlns:w="%s" xmlns:w14="%s" xmlns:w15="%s" '
            'xmlns:sl="http://schemas.openxmlformats.org/schemaLibrary/2006/main" '
            'mc:Ignorable="w14 w15">'
            '<w:zoom w:percent="100"/>'
            '%s'
            '<w:defaultTabStop w:val="720"/>'
            '<w:characterSpacingControl w:val="doNotCompress"/>'
            '<w:footnotePr><w:footnote w:id="-1"/><w:footnote w:id="0"/></w:footnotePr>'
            '<w:compat>'
            '<w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/>'
            '<w:compatSetting w:name="overrideTableStyleFontSizeAndJustification" w:uri="http://schemas.microsoft.com/office/word" w:val="1"/>'
            '<w:compatSetting w:name="enableOpenTypeFeatures" w:uri="http://schemas.microsoft.com/office/word" w:val="1"/>'
            '<w:compatSetting w:name="doNotFlipMirrorIndents" w:uri="http://schemas.microsoft.com/office/word" w:val="1"/>'
            '<w:compatSetting w:name="differentiateMultirowTableHeaders" w:uri="http://schemas.microsoft.com/office/word" w:val="1"/>'
            '</w:compat>'
            '<w:themeFontLang w:val="en-GB"/>'
            '<w:clrSchemeMapping w:bg1="light1" w:t1="dark1" w:bg2="light2" w:t2="dark2" '
            'w:accent1="accent1" w:accent2="accent2" w:accent3="accent3" w:accent4="accent4" '
            'w:accent5="accent5" w:accent6="accent6" w:hyperlink="hyperlink" '
            'w:followedHyperlink="followedHyperlink"/>'
            '<w:decimalSymbol w:val="."/><w:listSeparator w:val=","/>'
            '</w:settings>' % (MC_NS, R_NS, W_NS, W14_NS, W15_NS,
                               '<w:trackRevisions/>' if rider else ''))


def font_table_xml():
    def font(name, panose, charset, family, pitch, sig):
        return ('<w:font w:name="%s"><w:panose1 w:val="%s"/><w:charset w:val="%s"/>'
                '<w:family w:val="%s"/><w:pitch w:val="%s"/>'
                '<w:sig w:usb0="%s" w:usb1="%s" w:usb2="%s" w:usb3="%s" w:csb0="%s" w:csb1="%s"/>'
                '</w:font>' % ((name, panose, charset, family, pitch) + sig))
    return (DECL + '<w:fonts %s>' % SHORT_NS
            + font('Calibri', '020F0502020204030204', '00', 'swiss', 'variable',
                   ('E4002EFF', 'C000247B', '00000009', '00000000', '000001FF', '00000000'))
            + font('Times New Roman', '02020603050405020304', '00', 'roman', 'variable',
                   ('E0002EFF', 'C000785B', '00000009', '00000000', '000001FF', '00000000'))
            + '</w:fonts>')


def content_types_xml(rider):
    ct = 'application/vnd.openxmlformats-officedocument.'
    over = [('/word/document.xml', ct + 'wordprocessingml.document.main+xml'),
            ('/word/numbering.xml', ct + 'wordprocessingml.numbering+xml'),
            ('/word/styles.xml', ct + 'wordprocessingml.styles+xml'),
            ('/word/settings.xml', ct + 'wordprocessingml.settings+xml'),
            ('/word/fontTable.xml', ct + 'wordprocessingml.fontTable+xml'),
            ('/word/footnotes.xml', ct + 'wordprocessingml.footnotes+xml'),
            ('/word/header1.xml', ct + 'wordprocessingml.header+xml'),
            ('/word/footer1.xml', ct + 'wordprocessingml.footer+xml')]
    if rider:
        over.append(('/word/comments.xml', ct + 'wordprocessingml.comments+xml'))
    over += [('/docProps/core.xml', 'application/vnd.openxmlformats-package.core-properties+xml'),
             ('/docProps/app.xml', ct + 'extended-properties+xml')]
    return (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            + ''.join('<Override PartName="%s" ContentType="%s"/>' % o for o in over)
            + '</Types>')


def relationships(rels):
    return (DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + ''.join('<Relationship Id="%s" Type="%s" Target="%s"/>' % r for r in rels)
            + '</Relationships>')


def package_rels_xml():
    od = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    return relationships([
        ('rId3', od + 'extended-properties', 'docProps/app.xml'),
        ('rId2', 'http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties',
         'docProps/core.xml'),
        ('rId1', od + 'officeDocument', 'word/document.xml')])


def document_rels_xml(rider):
    od = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    rels = [('rId1', od + 'numbering', 'numbering.xml'),
            ('rId2', od + 'styles', 'styles.xml'),
            ('rId3', od + 'settings', 'settings.xml'),
            ('rId4', od + 'fontTable', 'fontTable.xml'),
            ('rId5', od + 'footnotes', 'footnotes.xml'),
            ('rId6', od + 'header', 'header1.xml'),
            ('rId7', od + 'footer', 'footer1.xml')]
    if rider:
        rels.append(('rId8', od + 'comments', 'comments.xml'))
    return relationships(rels)


def plain_text(blocks):
    out = []
    for b in blocks:
        cells = [seg for row in b['table'] for cell in row for seg in cell] if 'table' in b \
            else b['segs']
        for s in cells:
            if s[0] == 't':
                out.append(s[1])
            elif s[0] in ('del', 'fmt'):
                out.append(s[3])
        out.append('\n')
    return ''.join(out)


def core_xml(rider):
    who, rev, modified = (('Ben Sample', 4, '2026-11-04T14:45:00Z') if rider
                          else ('Dana Whitcombe', 2, '2026-10-30T17:20:00Z'))
    return (DECL + '<cp:coreProperties '
            'xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
            'xmlns:dcmitype="http://purl.org/dc/dcmitype/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
            '<dc:title>Master Services Agreement</dc:title>'
            '<dc:subject>Quillon Data Services Limited and Brackenfold Logistics Limited</dc:subject>'
            '<dc:creator>Dana Whitcombe</dc:creator>'
            '<cp:lastModifiedBy>%s</cp:lastModifiedBy><cp:revision>%d</cp:revision>'
            '<dcterms:created xsi:type="dcterms:W3CDTF">2026-10-28T09:00:00Z</dcterms:created>'
            '<dcterms:modified xsi:type="dcterms:W3CDTF">%s</dcterms:modified>'
            '</cp:coreProperties>' % (who, rev, modified))


def app_xml():
    text = plain_text(BODY)
    words = len(text.split())
    chars = len(''.join(text.split()))
    return (DECL + '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" '
            'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">'
            '<Template>Normal.dotm</Template><TotalTime>0</TotalTime><Pages>4</Pages>'
            '<Words>%d</Words><Characters>%d</Characters>'
            '<Application>Corvalen make_examples.py</Application><DocSecurity>0</DocSecurity>'
            '<Lines>%d</Lines><Paragraphs>%d</Paragraphs><ScaleCrop>false</ScaleCrop>'
            '<Company></Company><LinksUpToDate>false</LinksUpToDate>'
            '<CharactersWithSpaces>%d</CharactersWithSpaces><SharedDoc>false</SharedDoc>'
            '<HyperlinksChanged>false</HyperlinksChanged><AppVersion>16.0000</AppVersion>'
            '</Properties>' % (words, chars, len(text) // 80 + 1, text.count('\n'), len(text)))


def build(rider):
    """Return the list of (part name, XML text) in package order."""
    r = Renderer(rider)
    document = document_xml(r)      # ids are numbered in story order:
    footnotes = footnotes_xml(r)    # document first, then the footnotes
    parts = [('[Content_Types].xml', content_types_xml(rider)),
             ('_rels/.rels', package_rels_xml()),
             ('docProps/core.xml', core_xml(rider)),
             ('docProps/app.xml', app_xml()),
             ('word/document.xml', document),
             ('word/_rels/document.xml.rels', document_rels_xml(rider)),
             ('word/numbering.xml', numbering_xml()),
             ('word/styles.xml', styles_xml(rider)),
             ('word/settings.xml', settings_xml(rider)),
             ('word/fontTable.xml', font_table_xml()),
             ('word/footnotes.xml', footnotes),
             ('word/header1.xml', header_xml(r)),
             ('word/footer1.xml', footer_xml(r))]
    if rider:
        parts.append(('word/comments.xml', comments_xml()))
    return parts


def write_docx(path, parts):
    with zipfile.ZipFile(path, 'w') as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            z.writestr(info, text.encode('utf-8'), compress_type=zipfile.ZIP_DEFLATED,
                       compresslevel=9)


def main(argv=None):
    ap = argparse.ArgumentParser(description='Write examples/main.docx and examples/rider.docx.')
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument('--out', default=os.path.join(here, '..', 'examples'),
                    help='output folder (default: examples/ of the project)')
    args = ap.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    for name, rider in (('main.docx', False), ('rider.docx', True)):
        path = os.path.join(args.out, name)
        write_docx(path, build(rider))
        print('wrote %s (%d bytes)' % (os.path.normpath(path), os.path.getsize(path)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
