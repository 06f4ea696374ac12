#!/usr/bin/env python3
"""Write the sample data files the program ships with.

Usage: make-assets.py [OUTPUT_DIR]    (default: <repo>/assets)

Creates QWST.TVX (sample test, cp1251, CR LF), conf.cfg, an empty
PROFILE.pro and the two pictures start.bmp / then.bmp.
"""
import math
import sys
from pathlib import Path

# ---------------------------------------------------------------- sample test
# (style, question lines, answers)
#   style 1/2: four (mark, text) pairs; style 3: (left items, right items);
#   style 4: the expected answer in capitals.
QUESTIONS = [
    (2, ["Какая река является самой длинной в Европе?"],
     [("+", "Волга"), ("-", "Дон"), ("-", "Днепр"), ("-", "Урал")]),
    (1, ["Какие из перечисленных морей омывают берега России?",
         "Отметьте все правильные ответы."],
     [("+", "Балтийское море"), ("-", "Средиземное море"),
      ("+", "Японское море"), ("-", "Красное море")]),
    (4, ["Назовите самое глубокое озеро на Земле.", "Оно находится в Восточной Сибири.",
         "Ответ запишите одним словом."], "БАЙКАЛ"),
    (3, ["Установите соответствие между рекой и морем,", "в которое она впадает."],
     (["Волга", "Нева", "Дон", "Енисей"],
      ["Каспийское море", "Балтийское море", "Азовское море", "Карское море"])),
    (2, ["Какая вершина является самой высокой точкой России?"],
     [("-", "Казбек"), ("+", "Эльбрус"), ("-", "Белуха"), ("-", "Народная")]),
    (1, ["Какие из этих городов расположены в Сибири?", "Отметьте все правильные ответы."],
     [("+", "Новосибирск"), ("-", "Казань"), ("+", "Иркутск"), ("+", "Красноярск")]),
    (3, ["Установите соответствие между городом и рекой,", "на которой он стоит."],
     (["Санкт-Петербург", "Новосибирск", "Иркутск", "Хабаровск"],
      ["Нева", "Обь", "Ангара", "Амур"])),
    (2, ["Какой полуостров расположен на востоке России?"],
     [("-", "Ямал"), ("-", "Кольский"), ("+", "Камчатка"), ("-", "Таймыр")]),
    (1, ["С какими из этих государств граничит Россия?", "Отметьте все правильные ответы."],
     [("+", "Китай"), ("-", "Франция"), ("+", "Норвегия"), ("-", "Италия")]),
    (4, ["Какой океан омывает берега России с востока?",
         "Ответ запишите одним словом."], "ТИХИЙ"),
]


def check_text(s, limit):
    assert s and s == s.strip() and len(s) <= limit, s
    assert "&" not in s and s not in ("END.", "#", "EXIT"), s


def test_lines():
    lines = []
    for style, text, ans in QUESTIONS:
        assert 1 <= len(text) <= 8
        for t in text:
            check_text(t, 60)
        lines += ["STYLE %d" % style, "#", "QWST:", *text, "END.", "GOTHIC:"]
        if style in (1, 2):
            assert len(ans) == 4
            plus = sum(m == "+" for m, _ in ans)
            assert (plus == 1) if style == 2 else (1 <= plus <= 3)
            for mark, opt in ans:
                check_text(opt, 35)
                lines += [mark, opt]
        elif style == 3:
            left, right = ans
            assert len(left) == len(right) == 4 and len(set(left + right)) == 8
            for item in left + right:
                check_text(item, 18)
            lines += left + right
        else:
            assert ans == ans.upper() and " " not in ans
            check_text(ans, 35)
            lines.append(ans)
        lines.append("END.")
    lines.append("EXIT")
    return lines


def write_lines(path, lines):
    path.write_bytes("".join(l + "\r\n" for l in lines).encode("cp1251"))


# ------------------------------------------------------------------- drawing
class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = bytearray(bytes(bg) * (w * h))

    def span(self, y, x0, x1, c):
        """Fill pixels x0..x1-1 of row y (clipped)."""
        x0, x1 = max(0, int(x0)), min(self.w, int(x1))
        if 0 <= y < self.h and x0 < x1:
            i = (y * self.w + x0) * 3
            self.px[i:i + (x1 - x0) * 3] = bytes(c) * (x1 - x0)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            self.span(y, x0, x1, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(int(cy - ry), int(cy + ry) + 1):
            k = 1 - ((y + 0.5 - cy) / ry) ** 2
            if k > 0:
                dx = rx * math.sqrt(k)
                self.span(y, round(cx - dx), round(cx + dx), c)

    def circle(self, cx, cy, r, c):
        self.ellipse(cx, cy, r, r, c)

    def round_rect(self, x0, y0, x1, y1, r, c):
        self.rect(x0 + r, y0, x1 - r, y1, c)
        self.rect(x0, y0 + r, x1, y1 - r, c)
        for cx, cy in ((x0 + r, y0 + r), (x1 - r, y0 + r), (x0 + r, y1 - r), (x1 - r, y1 - r)):
            self.circle(cx, cy, r, c)

    def polygon(self, pts, c):
        """Scan-line fill (even-odd) of a closed polygon."""
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc, xs = y + 0.5, []
            for (xa, ya), (xb, yb) in zip(pts, pts[1:] + pts[:1]):
                if (ya <= yc) != (yb <= yc):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                self.span(y, round(a), round(b), c)

    def line(self, x0, y0, x1, y1, width, c):
        length = math.hypot(x1 - x0, y1 - y0) or 1
        nx, ny = (y0 - y1) / length * width / 2, (x1 - x0) / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
                      (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], c)

    def star(self, cx, cy, r, c):
        pts = []
        for i in range(10):
            a = -math.pi / 2 + i * math.pi / 5
            rr = r if i % 2 == 0 else r * 0.42
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        self.polygon(pts, c)

    def save_bmp(self, path):
        row = self.w * 3
        pad = (4 - row % 4) % 4
        size = 54 + (row + pad) * self.h
        def le(v, n):
            return int(v).to_bytes(n, "little")
        out = bytearray(b"BM" + le(size, 4) + le(0, 4) + le(54, 4))
        out += (le(40, 4) + le(self.w, 4) + le(self.h, 4) + le(1, 2) + le(24, 2)
                + le(0, 4) + le((row + pad) * self.h, 4) + le(2835, 4) + le(2835, 4)
                + le(0, 4) + le(0, 4))
        for y in range(self.h - 1, -1, -1):          # bottom-up rows
            rgb = self.px[y * row:(y + 1) * row]
            bgr = bytearray(row)
            bgr[0::3], bgr[1::3], bgr[2::3] = rgb[2::3], rgb[1::3], rgb[0::3]
            out += bgr + bytes(pad)
        path.write_bytes(bytes(out))


# 5x7 block letters for the title
GLYPHS = {
    "П": "11111 10001 10001 10001 10001 10001 10001",
    "Р": "11110 10001 10001 11110 10000 10000 10000",
    "О": "01110 10001 10001 10001 10001 10001 01110",
    "В": "11110 10001 10001 11110 10001 10001 11110",
    "Е": "11111 10000 10000 11110 10000 10000 11111",
    "Ь": "10000 10000 10000 11110 10001 10001 11110",
    "С": "01110 10001 10000 10000 10000 10001 01110",
    "Б": "11111 10000 10000 11110 10001 10001 11110",
    "Я": "01111 10001 10001 01111 00101 01001 10001",
    "!": "00100 00100 00100 00100 00100 00000 00100",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}


def block_text(cv, x, y, text, scale, c):
    for ch in text:
        for r, bits in enumerate(GLYPHS[ch].split()):
            for k, b in enumerate(bits):
                if b == "1":
                    cv.rect(x + k * scale, y + r * scale, x + (k + 1) * scale, y + (r + 1) * scale, c)
        x += 6 * scale


def draw_start():
    # Black is the transparent colour: everything drawn must be non-black.
    cv = Canvas(688, 380, (0, 0, 0))
    # title band
    cv.round_rect(20, 10, 668, 108, 22, (250, 210, 90))
    cv.round_rect(26, 16, 662, 102, 17, (55, 40, 130))
    title, s = "ПРОВЕРЬ СЕБЯ!", 7
    tx = 344 - (len(title) * 6 - 1) * s // 2
    block_text(cv, tx + 3, 38, title, s, (25, 15, 75))
    block_text(cv, tx, 35, title, s, (255, 232, 130))
    # globe on a stand
    cv.ellipse(110, 356, 52, 11, (150, 95, 55))
    cv.rect(104, 320, 117, 356, (170, 115, 70))
    cv.circle(110, 245, 82, (250, 210, 90))
    cv.circle(110, 245, 76, (60, 135, 225))
    for ex, ey, rx, ry in ((85, 215, 28, 18), (132, 262, 20, 30), (92, 288, 16, 10), (148, 208, 14, 10)):
        cv.ellipse(ex, ey, rx, ry, (80, 180, 90))
    cv.ellipse(72, 195, 12, 7, (190, 220, 250))
    # open book
    cv.polygon([(188, 176), (340, 192), (492, 176), (492, 346), (340, 362), (188, 346)], (160, 40, 55))
    cv.polygon([(198, 166), (338, 182), (338, 348), (198, 332)], (252, 248, 235))
    cv.polygon([(342, 182), (482, 166), (482, 332), (342, 348)], (245, 240, 225))
    cv.line(340, 182, 340, 350, 3, (200, 190, 170))
    for i in range(9):
        y = 200 + i * 15
        cv.line(214, y, 324, y + 12, 2, (150, 170, 215))
        cv.line(356, y + 12, 466, y, 2, (150, 170, 215))
    # pencil, tip down-left
    ax, ay, bx, by = 548, 352, 640, 140
    ln = math.hypot(bx - ax, by - ay)
    dx, dy = (bx - ax) / ln, (by - ay) / ln

    def p(t, s):
        return (ax + dx * t - dy * s, ay + dy * t + dx * s)

    cv.polygon([p(0, 0), p(40, -14), p(40, 14)], (235, 195, 140))
    cv.polygon([p(0, 0), p(13, -4.5), p(13, 4.5)], (70, 70, 85))
    cv.polygon([p(40, -14), p(190, -14), p(190, 14), p(40, 14)], (250, 175, 40))
    cv.polygon([p(40, -4), p(190, -4), p(190, 4), p(40, 4)], (255, 205, 90))
    cv.polygon([p(190, -14), p(202, -14), p(202, 14), p(190, 14)], (195, 195, 210))
    cv.polygon([p(202, -14), p(ln, -14), p(ln, 14), p(202, 14)], (240, 130, 155))
    # stars
    for sx, sy, r in ((548, 150, 18), (232, 135, 11), (455, 132, 13), (600, 310, 10),
                      (30, 140, 9), (665, 250, 12), (345, 130, 8)):
        cv.star(sx, sy, r, (255, 220, 70))
    return cv


def draw_then():
    cv = Canvas(200, 120, (160, 205, 250))
    cv.circle(168, 24, 14, (255, 215, 60))
    cv.ellipse(50, 125, 110, 38, (95, 175, 85))
    cv.ellipse(170, 128, 90, 42, (75, 155, 70))
    cv.rect(70, 62, 124, 104, (230, 190, 130))
    cv.polygon([(62, 64), (97, 36), (132, 64)], (200, 60, 55))
    cv.rect(88, 80, 102, 104, (130, 80, 45))
    cv.rect(106, 72, 118, 84, (180, 225, 250))
    for cx, cy in ((30, 26), (44, 20), (56, 27)):        # a cloud
        cv.circle(cx, cy, 11, (250, 250, 255))
    return cv


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets"
    out.mkdir(parents=True, exist_ok=True)
    write_lines(out / "QWST.TVX", test_lines())
    write_lines(out / "conf.cfg", ["but2=1", "close;"])
    (out / "PROFILE.pro").write_bytes(b"")
    draw_start().save_bmp(out / "start.bmp")
    draw_then().save_bmp(out / "then.bmp")
    print("assets written to", out)


if __name__ == "__main__":
    main()
