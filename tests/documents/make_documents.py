#!/usr/bin/env python3
"""Writes the business document fixtures (HTML) and renders each with Chromium and wkhtmltopdf.

The companies, items and numbers are invented. The e-invoices follow what integrators print from
the invoice XML: a ruled item table, a ruled totals box under its right part whose column edges
are its own, an amount in words and a bank table (ruled, under a tall cell of notes, or unruled
in a typewriter face). The statement shades its header and every other row, each cell's
background a box of its own, and rules nothing; the card statement sets two boxes of labels
with their values side by side; one e-Arşiv print rules its items between their columns only; a price list sets two lists
side by side. The bills set two halves side by side (reading
details and charges at the left, dates and the amount due at the right) whose lines meet row by
row; the tax slips carry small boxes of labels and amounts; the e-Arşiv print sets three copies
of a receipt-sized invoice side by side on a landscape page. Run from anywhere, with the names
of the documents to write (all when none); the PDFs are committed and the tests read them
(nothing here runs at build or test time).

    tests/documents/make_documents.py [NAME...]
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent

STYLE = """
body { font-family: 'DejaVu Sans', sans-serif; font-size: 8pt; margin: 0; }
table { border-collapse: collapse; }
td, th { border: 1px solid #000; padding: 2px 3px; vertical-align: top; }
th { font-weight: bold; text-align: center; }
td.n { text-align: right; white-space: nowrap; }
.plain > tbody > tr > td { border: none; padding: 0 2px; }
.page { width: 180mm; margin: 0 auto; }
"""


def money(v):
    whole, frac = f"{v:.2f}".split(".")
    groups = []
    while len(whole) > 3:
        groups.insert(0, whole[-3:])
        whole = whole[:-3]
    groups.insert(0, whole)
    return ".".join(groups) + "," + frac + " TL"


def header(doc):
    info = "".join(f"<tr><td><b>{k}</b></td><td>{v}</td></tr>" for k, v in doc["info"])
    return f"""
<table class="plain" style="width:100%"><tr>
<td style="width:60%">{'<br>'.join(doc['seller'])}</td>
<td style="text-align:center"><b>e-FATURA</b></td></tr></table>
<table class="plain" style="width:100%; margin-top:12px"><tr>
<td style="width:55%"><b>SAYIN</b><br>{'<br>'.join(doc['buyer'])}</td>
<td><table style="float:right">{info}</table></td></tr></table>
<p>ETTN: {doc['ettn']}</p>"""


def items(doc):
    cols = doc["columns"]
    head = "".join(f"<th>{c}</th>" for c in cols)
    rows = ""
    for r in doc["rows"]:
        rows += "<tr>" + "".join(f"<td>{v}</td>" if i == 1 else f"<td class='n'>{v}</td>"
                                 for i, v in enumerate(r)) + "</tr>"
    words = doc.get("words_in_items")
    if words:
        rows += f"<tr><td colspan='{len(cols)}'>{words}</td></tr>"
    return f"<table style='width:100%'><tr>{head}</tr>{rows}</table>"


def totals(doc):
    rows = "".join(f"<tr><td style='text-align:right'><b>{k}</b></td><td class='n'>{money(v)}</td></tr>"
                   for k, v in doc["totals"])
    width = doc.get("totals_width", "38%")
    return f"<table style='width:{width}; margin-left:auto'>{rows}</table>"


def bank(doc):
    cols = doc.get("bank_columns", ["Banka", "Şube", "Hesap No", "Para Birimi", "IBAN"])
    style = doc.get("bank_style", "ruled")
    rows = "".join("<tr>" + "".join(f"<td>{v}</td>" for v in r) + "</tr>" for r in doc["banks"])
    if style == "plain_mono":
        # Some integrators print the accounts unruled in a typewriter face: a header of two
        # words ("IBAN NO") then lines up its space with the one after each IBAN's "TRnn".
        head = "".join(f"<td><b>{c}</b></td>" for c in cols)
        return (f"<table class='plain' style='margin-top:10px; font-family: \"DejaVu Sans Mono\", "
                f"monospace'><tr>{head}</tr>{rows}</table>")
    head = "".join(f"<th>{c}</th>" for c in cols)
    if style == "in_notes":
        # The amount in words and the notes in a tall cell across the top of the bank table.
        note = f"{doc['words']}<br>{'<br>'.join(doc['notes'])}"
        return (f"<table style='width:100%; margin-top:10px'><tr><td colspan='{len(cols)}' "
                f"style='height:70px; vertical-align:middle'>{note}</td></tr>"
                f"<tr>{head}</tr>{rows}</table>")
    return f"<table style='width:100%; margin-top:10px'><tr>{head}</tr>{rows}</table>"


def notes(doc):
    if doc.get("words_in_items") or doc.get("bank_style") == "in_notes":
        return ""
    return (f"<table style='width:100%; margin-top:10px'><tr><td>{doc['words']}<br>"
            f"{'<br>'.join(doc['notes'])}</td></tr></table>")


def invoice(doc):
    body = header(doc) + items(doc) + totals(doc) + notes(doc) + bank(doc)
    return (f"<!DOCTYPE html><html lang='tr'><head><meta charset='utf-8'><title>e-Fatura</title>"
            f"<style>{STYLE}</style></head><body><div class='page'>{body}</div></body></html>")


ANADOLU = {
    "seller": ["ANADOLU BAĞLANTI ELEMANLARI TİCARET A.Ş.", "Organize Sanayi Bölgesi 4. Cadde No:17",
               "Nilüfer / BURSA", "Vergi Dairesi: Nilüfer", "VKN: 0701234567"],
    "buyer": ["YILDIZTEPE MAKİNE SANAYİ LTD. ŞTİ.", "Sanayi Mah. Demirci Sok. No:3",
              "Gebze / KOCAELİ", "Vergi Dairesi: Gebze", "VKN: 9870012345"],
    "info": [("Özelleştirme No:", "TR1.2"), ("Senaryo:", "TICARIFATURA"), ("Fatura Tipi:", "SATIS"),
             ("Fatura No:", "ABE2026000000418"), ("Fatura Tarihi:", "14-09-2026")],
    "ettn": "5D1C0A77-2B4E-4C19-9F3A-7E60B2D41C85",
    "columns": ["Sıra No", "Mal Hizmet", "Miktar", "Birim Fiyat", "İskonto Oranı",
                "İskonto Tutarı", "KDV Oranı", "KDV Tutarı", "Diğer Vergiler", "Mal Hizmet Tutarı"],
    "rows": [
        ["1", "ALTIGEN CIVATA M10x40 GALVANİZ KAPLAMA", "1.200 Adet", "3,75 TL", "%5,00",
         "225,00 TL", "%20,00", "855,00 TL", "", "4.275,00 TL"],
        ["2", "SOMUN M10 DIN 934", "1.200 Adet", "1,10 TL", "%5,00", "66,00 TL", "%20,00",
         "250,80 TL", "", "1.254,00 TL"],
        ["3", "PUL DÜZ M10", "2.500 Adet", "0,42 TL", "%0,00", "0,00 TL", "%20,00", "210,00 TL",
         "", "1.050,00 TL"],
    ],
    "totals": [("Mal Hizmet Toplam Tutarı", 6870.00), ("Toplam İskonto", 291.00),
               ("Hesaplanan KDV(%20)", 1315.80), ("Vergiler Dahil Toplam Tutar", 7894.80),
               ("Ödenecek Tutar", 7894.80)],
    "words": "Yalnız: Yedi Bin Sekiz Yüz Doksan Dört TL Seksen Kr.",
    "notes": ["Sipariş No: YM-2026-0912", "Teslimat fabrika teslimidir."],
    "banks": [["Kuzey Katılım Bankası", "Nilüfer", "40021877", "TL", "TR12 0020 5000 0040 0218 7700 01"],
              ["Marmara Bankası", "Görükle", "11873302", "USD", "TR48 0011 3000 0001 1873 3020 02"]],
}

EGE = {
    "seller": ["EGE SERA VE TARIM ÜRÜNLERİ LTD. ŞTİ.", "Menderes Cad. No:88", "Torbalı / İZMİR",
               "Vergi Dairesi: Torbalı", "VKN: 3340098712"],
    "buyer": ["GÖKKUŞAĞI FİDANCILIK KOOP.", "Çiftlik Yolu No:2", "Antalya",
              "Vergi Dairesi: Kepez", "VKN: 4450067711"],
    "info": [("Özelleştirme No:", "TR1.2"), ("Senaryo:", "TEMELFATURA"), ("Fatura Tipi:", "SATIS"),
             ("Fatura No:", "EST2026000001207"), ("Fatura Tarihi:", "02-11-2026"),
             ("İrsaliye No:", "EIR2026000003311")],
    "ettn": "0C9E41D2-83A5-47F0-B6E1-5A2F93C07D14",
    "columns": ["Sıra No", "Mal Hizmet", "Miktar", "Birim Fiyat", "KDV Oranı", "KDV Tutarı",
                "Diğer Vergiler", "Mal Hizmet Tutarı"],
    "rows": [
        ["1", "DAMLA SULAMA BORUSU 16 MM 400 M RULO", "12 Rulo", "1.840,00 TL", "%20,00",
         "4.416,00 TL", "", "22.080,00 TL"],
        ["2", "SERA NAYLONU UV KATKILI 8 M ENİNDE", "350 M", "96,50 TL", "%20,00", "6.755,00 TL",
         "", "33.775,00 TL"],
        ["3", "GÜBRE 15-15-15 25 KG", "40 Torba", "712,00 TL", "%10,00", "2.848,00 TL", "",
         "28.480,00 TL"],
        ["4", "FİLTRE DİSK 2 İNÇ", "6 Adet", "455,00 TL", "%20,00", "546,00 TL", "",
         "2.730,00 TL"],
        ["5", "BAĞLANTI DİRSEĞİ 16 MM", "300 Adet", "4,20 TL", "%20,00", "252,00 TL", "",
         "1.260,00 TL"],
    ],
    "words_in_items": "Yalnız: Yüz Üç Bin Yüz Kırk İki TL Sıfır Kr. Ödeme vadesi 30 gündür.",
    "totals": [("Mal Hizmet Toplam Tutarı", 88325.00), ("Toplam İskonto", 0.00),
               ("Hesaplanan KDV(%20)", 11969.00), ("Hesaplanan KDV(%10)", 2848.00),
               ("Vergiler Dahil Toplam Tutar", 103142.00), ("Ödenecek Tutar", 103142.00)],
    "totals_width": "45%",
    "banks": [["Toros Bankası", "Torbalı", "7781204", "TL", "TR33 0006 4000 0017 7812 0400 11"],
              ["Gediz Yatırım Bankası", "Konak", "5501938", "EUR", "TR07 0001 0090 0055 0193 8000 22"],
              ["Kuzey Katılım Bankası", "Bornova", "40098871", "TL", "TR59 0020 5000 0040 0988 7100 03"]],
}

TRAKYA = {
    "seller": ["TRAKYA YAPI KİMYASALLARI SAN. VE TİC. A.Ş.", "Karaağaç Mah. Fabrika Sok. No:41",
               "Çorlu / TEKİRDAĞ", "Vergi Dairesi: Çorlu", "VKN: 8560043219"],
    "buyer": ["ÖZKAYA İNŞAAT TAAHHÜT LTD. ŞTİ.", "Fevzi Çakmak Cad. No:112/4", "Keçiören / ANKARA",
              "Vergi Dairesi: Keçiören", "VKN: 6120098433"],
    "info": [("Özelleştirme No:", "TR1.2"), ("Senaryo:", "TICARIFATURA"), ("Fatura Tipi:", "SATIS"),
             ("Fatura No:", "TYK2026000000977"), ("Fatura Tarihi:", "21-12-2026")],
    "ettn": "A41F0E62-7C3B-4D88-95E2-1B6D07F3A9C4",
    "columns": ["Sıra No", "Stok Kodu", "Mal Hizmet", "Miktar", "Birim Fiyat", "KDV Oranı",
                "KDV Tutarı", "Mal Hizmet Tutarı"],
    "rows": [
        ["1", "TK-2201", "SERAMİK YAPIŞTIRICI GRİ 25 KG", "80 Torba", "214,50 TL", "%20,00",
         "3.432,00 TL", "17.160,00 TL"],
        ["2", "TK-3110", "DERZ DOLGU BEYAZ 5 KG", "60 Kova", "96,25 TL", "%20,00", "1.155,00 TL",
         "5.775,00 TL"],
    ],
    "totals": [("Mal Hizmet Toplam Tutarı", 22935.00), ("Toplam İskonto", 0.00),
               ("Hesaplanan KDV(%20)", 4587.00), ("Vergiler Dahil Toplam Tutar", 27522.00),
               ("Ödenecek Tutar", 27522.00)],
    "words": "Yalnız: Yirmi Yedi Bin Beş Yüz Yirmi İki TL",
    "notes": ["Önceki Bakiyeniz: 14.380,25 TL"],
    "bank_style": "in_notes",
    "bank_columns": ["Banka", "IBAN NO", "Döviz"],
    "banks": [["Kuzey Katılım Bankası", "TR41 0020 5000 0071 2200 4400 01", "TL"],
              ["Marmara Bankası", "TR86 0011 3000 0009 8800 1200 55", "TL"],
              ["Toros Bankası", "TR23 0006 4000 0021 4477 9000 18", "EUR"]],
}

KARADENIZ = {
    "seller": ["KARADENİZ HIRDAVAT VE NALBURİYE LTD. ŞTİ.", "Liman Cad. No:7", "Ortahisar / TRABZON",
               "Vergi Dairesi: Karadeniz", "VKN: 5310087264"],
    "buyer": ["SEVİM MOBİLYA DEKORASYON SAN. TİC. LTD. ŞTİ.", "Sanayi Sitesi 3. Blok No:9",
              "İnegöl / BURSA", "Vergi Dairesi: İnegöl", "VKN: 4770012986"],
    "info": [("Özelleştirme No:", "TR1.2"), ("Senaryo:", "TEMELFATURA"), ("Fatura Tipi:", "SATIS"),
             ("Fatura No:", "KRH2026000004512"), ("Fatura Tarihi:", "08-12-2026")],
    "ettn": "3E7B9D10-55C2-4F0A-8B61-C2A94E07D3F8",
    "columns": ["Sıra No", "Mal Hizmet", "Miktar", "Birim Fiyat", "İskonto Oranı",
                "İskonto Tutarı", "KDV Oranı", "KDV Tutarı", "Mal Hizmet Tutarı"],
    "rows": [
        ["1", "MENTEŞE FIRÇALI 35 MM", "400 Adet", "18,40 TL", "%10,00", "736,00 TL", "%20,00",
         "1.324,80 TL", "6.624,00 TL"],
        ["2", "ÇEKMECE RAYI 45 CM TELESKOPİK", "150 Takım", "92,00 TL", "%10,00", "1.380,00 TL",
         "%20,00", "2.484,00 TL", "12.420,00 TL"],
        ["3", "VİDA SUNTA 4x40 1000'Lİ", "25 Paket", "165,00 TL", "%0,00", "0,00 TL", "%20,00",
         "825,00 TL", "4.125,00 TL"],
    ],
    "totals": [("Mal Hizmet Toplam Tutarı", 23169.00), ("Toplam İskonto", 2116.00),
               ("Hesaplanan KDV(%20)", 4633.80), ("Vergiler Dahil Toplam Tutar", 27802.80),
               ("Ödenecek Tutar", 27802.80)],
    "words": "Yalnız: Yirmi Yedi Bin Sekiz Yüz İki TL Seksen Kr.",
    "notes": ["Vade: 45 gün"],
    "bank_style": "plain_mono",
    "bank_columns": ["Banka Adı", "Şube", "IBAN NO"],
    "banks": [["Marmara Bankası", "Ortahisar", "TR64 0011 3000 0004 5120 0077 13"],
              ["Kuzey Katılım Bankası", "Meydan", "TR09 0020 5000 0051 3300 8800 02"],
              ["Toros Bankası", "Liman", "TR72 0006 4000 0031 2200 6500 47"],
              ["Gediz Yatırım Bankası", "Uzun Sokak", "TR35 0001 0090 0012 7788 1400 26"]],
}


def page(title, body, landscape=False):
    size = "@page { size: A4 landscape; margin: 8mm; } .page { width: auto; }" if landscape else ""
    return (f"<!DOCTYPE html><html lang='tr'><head><meta charset='utf-8'><title>{title}</title>"
            f"<style>{STYLE}{size}</style></head><body><div class='page'>{body}</div>"
            f"</body></html>")


def pairs(rows, style=""):
    """A box of labels and values without rules, values flush right."""
    body = "".join(f"<tr><td>{k}</td><td class='n'>{v}</td></tr>" for k, v in rows)
    return f"<table class='plain' style='width:100%; {style}'>{body}</table>"


# ---- Bills: two halves side by side ----

def bill(doc):
    left = ""
    for title, rows in doc["left"]:
        left += f"<p style='margin:8px 0 2px'><b>{title}</b></p>"
        if rows and len(rows[0]) > 2:
            left += ("<table class='plain' style='width:100%'>" + "".join(
                "<tr>" + "".join(f"<td class='n'>{v}</td>" if i else f"<td>{v}</td>"
                                 for i, v in enumerate(r)) + "</tr>" for r in rows) + "</table>")
        else:
            left += pairs(rows)
    right = ""
    for title, rows in doc["right"]:
        right += f"<p style='margin:8px 0 2px'><b>{title}</b></p>" + pairs(rows)
    gutter = doc.get("gutter", "14%")
    body = f"""
<table class="plain" style="width:100%"><tr>
<td style="width:60%"><b>{doc['seller'][0]}</b><br>{'<br>'.join(doc['seller'][1:])}</td>
<td style="text-align:right"><b>{doc['title']}</b></td></tr></table>
<p>{'<br>'.join(doc['customer'])}</p>
<table class="plain" style="width:100%"><tr>
<td style="width:46%">{left}</td><td style="width:{gutter}"></td><td>{right}</td></tr></table>
<p style="margin-top:14px">{doc['note']}</p>"""
    return page(doc["title"], body)


ELEKTRIK = {
    "title": "ELEKTRİK FATURASI",
    "seller": ["KUZEYDOĞU ELEKTRİK PERAKENDE SATIŞ A.Ş.", "Cumhuriyet Cad. No:41 Merkez / SAMSUN",
               "Müşteri Hizmetleri 0850 000 41 41"],
    "customer": ["Abone: DENİZ KIRTASİYE - HAKAN ÖZTÜRK", "Tesisat No: 4001827731",
                 "Adres: Çarşı Mah. Lale Sok. No:8 Atakum / SAMSUN"],
    "left": [("Okuma Bilgileri", [("İlk Endeks", "18.204,000"), ("Son Endeks", "18.517,000"),
                                  ("Tüketim (kWh)", "313,000")]),
             ("Fatura Detayı", [("Enerji Bedeli", "612,40"), ("Dağıtım Bedeli", "298,15"),
                                ("Diğer Bedeller", "106,80"), ("KDV (%20)", "203,47"),
                                ("Fatura Tutarı", "1.220,82")])],
    "right": [("Fatura Bilgileri", [("Fatura Tarihi", "13.10.2026"), ("Son Ödeme Tarihi", "27.10.2026"),
                                    ("Okuma Tarihi", "10.10.2026"), ("Fatura No", "KEP2026004418230"),
                                    ("Dönem", "09/2026")]),
              ("Ödeme", [("Önceki Borç", "0,00"), ("Ödenecek Tutar", "1.220,82 TL")])],
    "note": "Faturanızı son ödeme tarihine kadar anlaşmalı bankalardan ödeyebilirsiniz.",
}

DOGALGAZ = {
    "title": "DOĞAL GAZ FATURASI",
    "seller": ["TRAKYA GAZ DAĞITIM A.Ş.", "Hürriyet Bulvarı No:203 Süleymanpaşa / TEKİRDAĞ",
               "Çağrı Merkezi 187"],
    "customer": ["Abone: ÇINAR PASTANESİ - SELİN AYDIN", "Sözleşme Hesap No: 7720048815"],
    "left": [("Sayaç Okuma", [("Sayaç", "İlk", "Son", "Tüketim"),
                              ("G4-118273", "4.102", "4.389", "287"),
                              ("Düzeltme", "", "", "3")]),
             ("Tutar Detayı", [("Gaz Bedeli (m³)", "2.931,74"), ("Sayaç Okuma Bedeli", "12,60"),
                               ("ÖTV", "58,40"), ("KDV (%20)", "600,55"), ("Toplam", "3.603,29")])],
    "right": [("Fatura", [("Fatura Tarihi", "05.11.2026"), ("Son Ödeme Tarihi", "19.11.2026"),
                          ("Tüketim Dönemi", "01.10.2026 - 31.10.2026"),
                          ("Tüketim (m³)", "290")]),
              ("Ödenecek", [("Gecikme Zammı", "0,00"), ("Ödenecek Tutar", "3.603,29 TL")])],
    "gutter": "20%",
    "note": "Otomatik ödeme talimatı için şubemize başvurabilirsiniz.",
}


# ---- Tax slips: small boxes of labels and amounts ----

def slip(doc):
    head = "".join(f"<th>{c}</th>" for c in doc["columns"])
    rows = "".join("<tr>" + "".join(f"<td>{v}</td>" if i <= 1 else f"<td class='n'>{v}</td>"
                                     for i, v in enumerate(r)) + "</tr>" for r in doc["rows"])
    boxes = ""
    for i, (title, rows_) in enumerate(doc["boxes"]):
        frame = "border:1px solid #000" if i % 2 == 0 else "background:#e4e4e4"
        boxes += (f"<td style='width:44%; vertical-align:top'><div style='{frame}; padding:4px'>"
                  f"{f'<b>{title}</b>' if title else ''}{pairs(rows_)}</div></td>")
        if i % 2 == 0:
            boxes += "<td style='width:12%'></td>"
    body = f"""
<p style="text-align:center"><b>{doc['title']}</b></p>
<table class="plain" style="width:100%"><tr><td>{'<br>'.join(doc['office'])}</td>
<td>{'<br>'.join(doc['payer'])}</td></tr></table>
<table style="width:100%; margin-top:10px"><tr>{head}</tr>{rows}</table>
<table class="plain" style="width:100%; margin-top:16px"><tr>{boxes}</tr></table>
<p style="margin-top:14px">{doc['note']}</p>"""
    return page(doc["title"], body)


TAHAKKUK = {
    "title": "TAHAKKUK FİŞİ",
    "office": ["Vergi Dairesi: Kadıköy", "Tahakkuk No: 2026KDV0048811", "Onay Zamanı: 26.11.2026 14:02"],
    "payer": ["Mükellef: MAVİ LİMAN GIDA TİC. LTD. ŞTİ.", "VKN: 6120047781", "Dönem: 10/2026"],
    "columns": ["Vergi Kodu", "Türü", "Matrah", "Tahakkuk Eden", "Mahsup Edilen", "Ödenecek"],
    "rows": [["0015", "KDV", "1.284.455,10", "256.891,02", "0,00", "256.891,02"],
             ["1048", "Damga Vergisi", "0,00", "443,90", "0,00", "443,90"]],
    "boxes": [("Ödeme Özeti", [("Ödenecek Vergi", "256.891,02"), ("Damga Vergisi", "443,90"),
                              ("Gecikme Faizi", "0,00"), ("Toplam Ödenecek", "257.334,92")]),
              ("Devreden", [("Önceki Dönemden Devreden", "18.402,55"),
                            ("Sonraki Döneme Devreden", "0,00"),
                            ("İade Edilecek", "0,00")])],
    "note": "Son ödeme tarihi 26.11.2026 günüdür.",
}

MUHTASAR = {
    "title": "MUHTASAR VE PRİM HİZMET BEYANNAMESİ TAHAKKUK FİŞİ",
    "office": ["Vergi Dairesi: Osmangazi", "Tahakkuk No: 2026MUH0093027"],
    "payer": ["Mükellef: ÖZKAN OTOMOTİV YEDEK PARÇA A.Ş.", "VKN: 7090012254", "Dönem: 11/2026"],
    "columns": ["Vergi Kodu", "Türü", "Matrah", "Tahakkuk Eden", "Ödenecek"],
    "rows": [["0003", "Gelir Vergisi Stopajı", "412.880,00", "61.932,00", "61.932,00"],
             ["1048", "Damga Vergisi", "412.880,00", "3.133,76", "3.133,76"],
             ["0022", "Kira Stopajı", "48.000,00", "9.600,00", "9.600,00"]],
    "boxes": [("", [("Tahakkuk Eden", "74.665,76"), ("Ödenecek", "74.665,76"),
                    ("Gecikme Faizi", "0,00")]),
              ("", [("Peşin Ödenen", "12.000,00"), ("Kalan", "62.665,76"),
                         ("Taksit Tutarı", "31.332,88"), ("Gecikme Zammı", "0,00")])],
    "note": "Bu fiş elektronik ortamda onaylanmıştır.",
}


# ---- e-Arşiv print: three copies side by side on a landscape page ----

def earsiv_copy(doc, copy):
    head = "".join(f"<th>{c}</th>" for c in doc["columns"])
    rows = "".join("<tr>" + "".join(f"<td>{v}</td>" if i == 1 else f"<td class='n'>{v}</td>"
                                     for i, v in enumerate(r)) + "</tr>" for r in doc["rows"])
    tot = "".join(f"<tr><td style='text-align:right'>{k}</td><td class='n'>{v}</td></tr>"
                  for k, v in doc["totals"])
    # Printers of receipt-sized invoices often draw no rules at all.
    rule = "" if doc.get("ruled", True) else "plain"
    return f"""
<div style="font-size:7pt">
<p style="text-align:center; margin:0"><b>{doc['seller'][0]}</b><br>{'<br>'.join(doc['seller'][1:])}</p>
<p style="text-align:center; margin:4px 0"><b>e-ARŞİV FATURA</b> ({copy})</p>
<table class="plain"><tr><td>Fatura No</td><td>{doc['number']}</td></tr>
<tr><td>Tarih</td><td>{doc['date']}</td></tr><tr><td>Saat</td><td>{doc['time']}</td></tr></table>
<p style="margin:4px 0">SAYIN {'<br>'.join(doc['buyer'])}</p>
<table class="{rule}" style="width:100%">{'<tr>' + head + '</tr>'}{rows}</table>
<table class="{rule}" style="width:70%; margin-left:auto">{tot}</table>
<p style="margin:4px 0">{doc['words']}</p>
</div>"""


def earsiv(doc):
    copies = "".join(f"<td style='width:31%; vertical-align:top'>{earsiv_copy(doc, c)}</td>"
                     + ("<td style='width:3.5%'></td>" if i < 2 else "")
                     for i, c in enumerate(["1. Nüsha", "2. Nüsha", "3. Nüsha"]))
    body = f"<table class='plain' style='width:100%'><tr>{copies}</tr></table>"
    return page("e-Arşiv Fatura", body, landscape=True)


EARSIV = {
    "seller": ["LİMON KAFE GIDA - ECE YURT", "İstiklal Cad. No:12 Beyoğlu / İSTANBUL",
               "Beyoğlu V.D. 1234509876"],
    "number": "LKF2026000012873",
    "date": "21.12.2026",
    "time": "13:47:05",
    "buyer": ["NİSAN REKLAM AJANSI LTD. ŞTİ.", "VKN: 6330018842"],
    "columns": ["Sıra", "Mal Hizmet", "Miktar", "Birim Fiyat", "KDV", "Tutar"],
    "rows": [["1", "Kahvaltı Tabağı", "6", "385,00", "%10", "2.310,00"],
             ["2", "Türk Kahvesi", "6", "95,00", "%10", "570,00"]],
    "totals": [("Ara Toplam", "2.880,00"), ("KDV (%10)", "288,00"), ("Genel Toplam", "3.168,00")],
    "words": "Yalnız: Üç Bin Yüz Altmış Sekiz TL",
}

EARSIV_PLAIN = {
    "seller": ["PAPATYA ÇİÇEKÇİLİK - MERT KAYA", "Kordon Boyu No:5 Alsancak / İZMİR",
               "Konak V.D. 5518204437"],
    "number": "PCK2026000000915",
    "date": "08.12.2026",
    "time": "09:12:44",
    "buyer": ["ARDA ORGANİZASYON A.Ş.", "VKN: 0910034417"],
    "columns": ["No", "Ürün", "Adet", "Fiyat", "KDV", "Tutar"],
    "rows": [["1", "Masa Aranjmanı Büyük", "12", "740,00", "%20", "8.880,00"],
             ["2", "Kapı Süsü", "2", "1.150,00", "%20", "2.300,00"],
             ["3", "Teslimat Ücreti", "1", "250,00", "%20", "250,00"]],
    "totals": [("Mal Hizmet Toplamı", "11.430,00"), ("Hesaplanan KDV (%20)", "2.286,00"),
               ("Vergiler Dahil Toplam", "13.716,00"), ("Ödenecek Tutar", "13.716,00")],
    "words": "Yalnız: On Üç Bin Yedi Yüz On Altı TL",
    "ruled": False,
}

def statement(doc):
    """A bank's statement as its web export prints it: a shaded header and every other row
    shaded, each cell's background its own filled box, and no rules."""
    head = "".join(f"<th{' class=n' if i >= 3 else ''}>{c}</th>" for i, c in enumerate(doc["columns"]))
    rows, balance = "", doc["opening"]
    for i, (date, text, ref, amount) in enumerate(doc["rows"]):
        balance += amount
        signed = ("-" if amount < 0 else "") + money(abs(amount))[:-3]  # no currency
        cells = [date, text, ref, signed, money(balance)[:-3]]
        rows += (f"<tr class='{'z' if i % 2 else ''}'>"
                 + "".join(f"<td{' class=n' if k >= 3 else ''}>{v}</td>" for k, v in enumerate(cells))
                 + "</tr>")
    style = ("table.s { width: 100%; } table.s th, table.s td { border: none; padding: 2px 4px; }"
             " table.s th { background: #d9d9d9; text-align: left; } table.s th.n { text-align: right; }"
             " table.s tr.z td { background: #f0f0f0; }")
    body = (f"<h3>{doc['bank']} — HESAP EKSTRESİ</h3><p>{'<br>'.join(doc['about'])}</p>"
            f"<table class='s'><tr>{head}</tr>{rows}</table>")
    return page("Hesap Ekstresi", f"<style>{style}</style>{body}")


STATEMENT = {
    "bank": "KUZEY KATILIM BANKASI A.Ş.",
    "about": ["Müşteri: DENİZ GIDA PAZARLAMA LTD. ŞTİ.", "IBAN: TR12 0020 5000 0040 0218 7700 01",
              "Dönem: 01.10.2026 - 31.10.2026"],
    "columns": ["İşlem Tarihi", "Açıklama", "Dekont No", "Tutar", "Bakiye"],
    "opening": 25000.00,
    "rows": [("01.10.2026", "EFT GELEN ÖZKAYA İNŞAAT LTD", "514002", 17330.00),
             ("02.10.2026", "POS SATIŞ MARKET", "961168", -556.54),
             ("03.10.2026", "FATURA ÖDEME ELEKTRİK", "711097", -2248.83),
             ("05.10.2026", "HAVALE GİDEN KİRA ÖDEMESİ EKİM 2026", "325127", -13594.01),
             ("06.10.2026", "ATM PARA ÇEKME", "538485", -3000.00),
             ("08.10.2026", "KREDİ KARTI ÖDEMESİ", "677814", -8511.01),
             ("09.10.2026", "EFT GELEN GÖKKUŞAĞI KOOP.", "229815", 11028.37),
             ("12.10.2026", "POS SATIŞ AKARYAKIT", "757911", -2632.15),
             ("14.10.2026", "SGK PRİM ÖDEMESİ", "705136", -6080.98),
             ("15.10.2026", "EFT GELEN YILDIZTEPE MAKİNE", "331821", 24098.79),
             ("19.10.2026", "VERGİ ÖDEMESİ KDV EYLÜL", "403677", -9673.92),
             ("21.10.2026", "POS SATIŞ MARKET", "223514", -1066.03),
             ("23.10.2026", "HAVALE GELEN", "955770", 3000.60),
             ("26.10.2026", "FATURA ÖDEME DOĞALGAZ", "709851", -1774.02),
             ("28.10.2026", "EFT GİDEN TEDARİKÇİ ÖDEMESİ", "490487", -12001.57),
             ("30.10.2026", "HESAP İŞLETİM ÜCRETİ", "165839", -125.00)],
}

def card(doc):
    """A card statement: two boxes of labels with their values side by side, the purchases under
    them, ruled only under their header."""
    def box(rows):
        cells = "".join(f"<tr><td>{k}</td><td class='n'>{v}</td></tr>" for k, v in rows)
        return f"<div class='box'><table class='plain' style='width:100%'>{cells}</table></div>"
    style = (".box { border: 1px solid #000; padding: 4px; display: inline-block; width: 44%;"
             " margin-right: 2%; vertical-align: top; } table.t { width: 96%; margin-top: 10px; }"
             " table.t td, table.t th { border: none; } table.t th { border-bottom: 1px solid #000;"
             " text-align: left; } table.t th.n { text-align: right; }")
    head = "".join(f"<th{' class=n' if i == 2 else ''}>{c}</th>" for i, c in enumerate(doc["columns"]))
    rows = "".join(f"<tr><td>{d}</td><td>{t}</td><td class='n'>{a}</td></tr>" for d, t, a in doc["rows"])
    body = (f"<h3>{doc['title']}</h3>{box(doc['left'])}{box(doc['right'])}"
            f"<table class='t'><tr>{head}</tr>{rows}</table>")
    return page("Hesap Özeti", f"<style>{style}</style>{body}")


CARD = {
    "title": "KUZEY KATILIM BANKASI — KREDİ KARTI HESAP ÖZETİ — ARALIK 2026",
    "left": [("Dönem Borcu", "4.512,30"), ("Asgari Ödeme Tutarı", "1.804,92"),
             ("Son Ödeme Tarihi", "12.01.2027")],
    "right": [("Kart Limiti", "25.000,00"), ("Kullanılabilir Limit", "20.487,70"),
              ("Önceki Dönem Borcu", "3.110,00")],
    "columns": ["İşlem Tarihi", "Açıklama", "Tutar"],
    "rows": [("02.12.2026", "MARKET ALIŞVERİŞİ", "583,46"), ("04.12.2026", "AKARYAKIT İSTASYONU", "1.250,00"),
             ("07.12.2026", "RESTORAN", "412,80"), ("11.12.2026", "ONLINE ALIŞVERİŞ", "899,90"),
             ("15.12.2026", "ECZANE", "146,25"), ("19.12.2026", "MARKET ALIŞVERİŞİ", "1.219,89")],
}

def column_rules(doc):
    """An e-Arşiv print whose item table is ruled round and between its columns only: the
    items stand one under the other in one tall cell per column, with blank room under them."""
    style = ("table.c { width: 100%; border: 1px solid #000; } table.c th { border: 1px solid #000; }"
             " table.c td { border-top: none; border-bottom: none; }")
    head = "".join(f"<th>{c}</th>" for c in doc["columns"])
    rows = "".join("<tr>" + "".join(f"<td{'' if i == 1 else ' class=n'}>{v}</td>" for i, v in enumerate(r))
                   + "</tr>" for r in doc["rows"])
    room = "<tr>" + "<td style='height:70px'></td>" * len(doc["columns"]) + "</tr>"
    body = (f"<h3>{doc['seller']}</h3><p>e-ARŞİV FATURA · {doc['number']}</p>"
            f"<table class='c'><tr>{head}</tr>{rows}{room}</table>{totals(doc)}")
    return page("e-Arşiv Fatura", f"<style>{style}</style>{body}")


COLUMN_RULES = {
    "seller": "MARMARA BOYA VE YAPI MARKET LTD. ŞTİ.",
    "number": "MBY2026000003318",
    "columns": ["Sıra", "Mal Hizmet", "Miktar", "Birim Fiyat", "KDV Oranı", "KDV Tutarı", "Tutar"],
    "rows": [["1", "SERAMİK YAPIŞTIRICI GRİ 25 KG", "80 Torba", "214,50 TL", "%20", "3.432,00 TL",
              "17.160,00 TL"],
             ["2", "DERZ DOLGU BEYAZ 5 KG ESNEK TİP SU İTİCİ KATKILI DIŞ CEPHE İÇİN", "60 Kova",
              "96,25 TL", "%20", "1.155,00 TL", "5.775,00 TL"],
             ["3", "ASTAR 10 L", "12 Kova", "720,00 TL", "%20", "1.728,00 TL", "8.640,00 TL"],
             ["4", "FIRÇA 3 İNÇ", "40 Adet", "35,00 TL", "%20", "280,00 TL", "1.400,00 TL"]],
    "totals": [("Mal Hizmet Toplam Tutarı", 32975.00), ("Hesaplanan KDV (%20)", 6595.00),
               ("Ödenecek Tutar", 39570.00)],
}

def two_up(doc):
    """A price list set two lists to a page, side by side, with the same columns and no rules."""
    style = (".l { width: 48%; display: inline-table; margin-right: 2%; vertical-align: top; }"
             " .l td, .l th { border: none; padding: 1px 3px; text-align: left; }"
             " .l .n { text-align: right; }")
    def one(title, rows):
        body = "".join(f"<tr><td>{k}</td><td>{n}</td><td class='n'>{p}</td></tr>" for k, n, p in rows)
        return (f"<table class='l'><tr><th colspan='3'>{title}</th></tr><tr><th>Kod</th>"
                f"<th>Ürün</th><th class='n'>Fiyat (TL)</th></tr>{body}</table>")
    lists = "".join(one(title, rows) for title, rows in doc["lists"])
    return page("Fiyat Listesi", f"<style>{style}</style><h3>{doc['title']}</h3>{lists}")


TWO_UP = {
    "title": "BAĞLANTI ELEMANLARI FİYAT LİSTESİ — OCAK 2027",
    "lists": [("GALVANİZ", [("G101", "Civata M6x20", "2,15"), ("G102", "Civata M8x30", "3,40"),
                            ("G103", "Civata M10x40", "5,95"), ("G110", "Somun M6", "0,45"),
                            ("G111", "Somun M8", "0,70"), ("G112", "Somun M10", "1,10"),
                            ("G120", "Pul M8", "0,25"), ("G121", "Pul M10", "0,35")]),
              ("PASLANMAZ", [("P201", "Civata M6x20", "6,80"), ("P202", "Civata M8x30", "9,75"),
                             ("P203", "Civata M10x40", "14,20"), ("P210", "Somun M6", "1,35"),
                             ("P211", "Somun M8", "2,10"), ("P220", "Dübel 8 mm", "0,90")])],
}

DOCUMENTS = {
    "einvoice_anadolu": (invoice, ANADOLU), "einvoice_ege": (invoice, EGE),
    "einvoice_trakya": (invoice, TRAKYA), "einvoice_karadeniz": (invoice, KARADENIZ),
    "bill_elektrik": (bill, ELEKTRIK), "bill_dogalgaz": (bill, DOGALGAZ),
    "slip_tahakkuk": (slip, TAHAKKUK), "slip_muhtasar": (slip, MUHTASAR),
    "earsiv_three_copies": (earsiv, EARSIV), "earsiv_plain_copies": (earsiv, EARSIV_PLAIN),
    "statement_zebra": (statement, STATEMENT), "card_summary": (card, CARD),
    "earsiv_column_rules": (column_rules, COLUMN_RULES), "pricelist_two_up": (two_up, TWO_UP),
}


def render(html, pdf):
    chromium = shutil.which("chromium")
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                        f"--user-data-dir={profile}", "--no-pdf-header-footer",
                        f"--print-to-pdf={pdf.with_name(pdf.stem + '_chromium.pdf')}",
                        html.as_uri()], check=True, capture_output=True)
    # wkhtmltopdf takes the page's orientation from its options, not from the style sheet.
    orientation = "Landscape" if "landscape" in html.read_text(encoding="utf-8") else "Portrait"
    subprocess.run(["wkhtmltopdf", "--quiet", "--page-size", "A4", "--orientation", orientation,
                    str(html), str(pdf.with_name(pdf.stem + "_wkhtml.pdf"))], check=True)


def main():
    names = sys.argv[1:] or list(DOCUMENTS)
    for name in names:
        write, doc = DOCUMENTS[name]
        html = HERE / f"{name}.html"
        html.write_text(write(doc), encoding="utf-8")
        render(html, HERE / f"{name}.pdf")


if __name__ == "__main__":
    main()
