#!/usr/bin/env python3
"""Writes the e-invoice fixtures (HTML) and renders each with Chromium and wkhtmltopdf.

The companies, items and numbers are invented. The layout follows what integrators print from
the invoice XML: a ruled item table, a ruled totals box under its right part whose column edges
are its own, an amount in words and a bank table. Run from anywhere; the PDFs are committed and
the tests read them (nothing here runs at build or test time).

    tests/documents/make_documents.py
"""
import pathlib
import shutil
import subprocess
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
    cols = ["Banka", "Şube", "Hesap No", "Para Birimi", "IBAN"]
    head = "".join(f"<th>{c}</th>" for c in cols)
    rows = "".join("<tr>" + "".join(f"<td>{v}</td>" for v in r) + "</tr>" for r in doc["banks"])
    return f"<table style='width:100%; margin-top:10px'><tr>{head}</tr>{rows}</table>"


def notes(doc):
    if doc.get("words_in_items"):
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

DOCUMENTS = {"einvoice_anadolu": ANADOLU, "einvoice_ege": EGE}


def render(html, pdf):
    chromium = shutil.which("chromium")
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                        f"--user-data-dir={profile}", "--no-pdf-header-footer",
                        f"--print-to-pdf={pdf.with_name(pdf.stem + '_chromium.pdf')}",
                        html.as_uri()], check=True, capture_output=True)
    subprocess.run(["wkhtmltopdf", "--quiet", "--page-size", "A4",
                    str(html), str(pdf.with_name(pdf.stem + "_wkhtml.pdf"))], check=True)


def main():
    for name, doc in DOCUMENTS.items():
        html = HERE / f"{name}.html"
        html.write_text(invoice(doc), encoding="utf-8")
        render(html, HERE / f"{name}.pdf")


if __name__ == "__main__":
    main()
