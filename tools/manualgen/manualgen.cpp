// Writes the program's manual as a PDF from its Markdown source. Pictures
// named in the source are read from the source's folder and scaled down to
// the width of the text; every chapter ("## ") starts on a new page, a list
// of the chapters with their pages comes before the first one, and every page
// carries its number.
// Usage: orm_manualgen SOURCE.md OUTPUT   (run with QT_QPA_PLATFORM=offscreen)
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace {

QFont TextFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    return font;
}

// Loads every picture the text names and fits it into the text width; false
// (with a message) when one cannot be read, so a broken picture fails the
// build instead of leaving an empty box in the manual.
bool LoadPictures(QTextDocument& doc, const QString& folder, qreal textWidth)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image(folder + QLatin1Char('/') + format.name());
            if (image.isNull()) {
                std::fprintf(stderr, "cannot read the picture %s\n", qPrintable(format.name()));
                return false;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
            const qreal width = std::min<qreal>(image.width(), textWidth);
            format.setWidth(width);
            format.setHeight(image.height() * width / image.width());
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    return true;
}

std::vector<QTextBlock> Chapters(const QTextDocument& doc)
{
    std::vector<QTextBlock> r;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() == 2)
            r.push_back(block);
    return r;
}

void BreakBeforeChapters(const std::vector<QTextBlock>& chapters)
{
    for (size_t i = 1; i < chapters.size(); ++i) {
        QTextBlockFormat format = chapters[i].blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(chapters[i]).setBlockFormat(format);
    }
}

int PageOf(const QTextDocument& doc, const QTextBlock& block)
{
    return int(doc.documentLayout()->blockBoundingRect(block).top() / doc.pageSize().height()) + 1;
}

// "Spis treści" and a line per chapter, its page number at the right edge,
// after the text before the first chapter. Pages holds the chapters' pages;
// while it is empty two digits hold their place.
void AddContents(QTextDocument& doc, const std::vector<QTextBlock>& chapters, const std::vector<int>& pages)
{
    if (chapters.empty())
        return;
    QTextCursor cursor(chapters.front());
    if (!cursor.movePosition(QTextCursor::PreviousBlock))
        return;
    cursor.movePosition(QTextCursor::EndOfBlock);
    QTextBlockFormat heading;
    heading.setTopMargin(12);
    heading.setBottomMargin(6);
    QTextCharFormat headingText;
    headingText.setFontWeight(QFont::Bold);
    headingText.setFontPointSize(doc.defaultFont().pointSizeF() * 1.2);
    cursor.insertBlock(heading, headingText);
    cursor.insertText(QStringLiteral("Spis treści"));
    QTextBlockFormat line;
    line.setTabPositions({QTextOption::Tab(doc.pageSize().width(), QTextOption::RightTab)});
    for (size_t i = 0; i < chapters.size(); ++i) {
        cursor.insertBlock(line, QTextCharFormat());
        cursor.insertText(chapters[i].text() + QLatin1Char('\t') +
                          (i < pages.size() ? QString::number(pages[i]) : QStringLiteral("00")));
    }
}

bool HasPicture(const QTextBlock& block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            return true;
    return false;
}

// The numbers of the blocks with a picture that runs over the end of a page.
std::set<int> SplitPictures(const QTextDocument& doc)
{
    std::set<int> r;
    const qreal height = doc.pageSize().height();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
        if (HasPicture(block) && int(rect.top() / height) != int((rect.bottom() - 1) / height))
            r.insert(block.blockNumber());
    }
    return r;
}

// The manual laid out on pages of the given size, a new page before each
// block numbered in Breaks; the chapters' headings.
std::vector<QTextBlock> Build(QTextDocument& doc, const QString& markdown, const QString& folder, QSizeF page,
                              const std::vector<int>& pages, const std::set<int>& breaks, bool& ok)
{
    doc.setDefaultFont(TextFont());
    doc.setMarkdown(markdown);
    doc.setPageSize(page);
    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    root.setMargin(0);
    doc.rootFrame()->setFrameFormat(root);
    ok = LoadPictures(doc, folder, page.width());
    const std::vector<QTextBlock> chapters = Chapters(doc);
    BreakBeforeChapters(chapters);
    AddContents(doc, chapters, pages);
    for (int number : breaks) {
        QTextBlockFormat format = doc.findBlockByNumber(number).blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(doc.findBlockByNumber(number)).setBlockFormat(format);
    }
    return chapters;
}

// Draws the laid-out pages onto the writer, a page number under each.
void Print(QTextDocument& doc, QPdfWriter& pdf, int dpi, qreal footer)
{
    QPainter painter(&pdf);
    const qreal scale = qreal(pdf.resolution()) / dpi;
    const QSizeF page = doc.pageSize();
    QFont numberFont = doc.defaultFont();
    numberFont.setPointSizeF(numberFont.pointSizeF() * 0.9);
    painter.setFont(numberFont);
    const int count = doc.pageCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            pdf.newPage();
        painter.drawText(QRectF(0, page.height() * scale, page.width() * scale, footer * scale),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::number(i + 1));
        painter.save();
        painter.scale(scale, scale);
        painter.translate(0, -i * page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, i * page.height(), page.width(), page.height());
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(context.clip);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.md OUTPUT\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(QStringLiteral("Instrukcja programu Quorvel"));
    pdf.setCreator(QStringLiteral("Quorvel"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    pdf.setResolution(300);

    // The document is laid out on pages of the text area's size in the
    // screen's units and drawn scaled to the writer's resolution. Drafts find
    // the pictures that would be split by a page end (each then starts a
    // page) and the chapters' pages; the last document is made with them in
    // its list of contents, which takes as many lines as in the drafts.
    const QString markdown = QString::fromUtf8(in.readAll());
    const QString folder = QFileInfo(source).absolutePath();
    const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX());
    // The last lines of the text area hold the page number.
    const qreal footer = QFontMetricsF(TextFont()).height() * 2;
    const QSizeF page = pdf.pageLayout().paintRectPixels(dpi).size() - QSizeF(0, footer);
    bool ok = false;
    std::vector<int> pages;
    std::set<int> breaks;
    for (bool settled = false; !settled;) {
        QTextDocument draft;
        const std::vector<QTextBlock> chapters = Build(draft, markdown, folder, page, {}, breaks, ok);
        if (!ok)
            return 1;
        const std::set<int> split = SplitPictures(draft);
        settled = std::includes(breaks.begin(), breaks.end(), split.begin(), split.end());
        breaks.insert(split.begin(), split.end());
        pages.clear();
        for (const QTextBlock& chapter : chapters)
            pages.push_back(PageOf(draft, chapter));
    }
    QTextDocument doc;
    Build(doc, markdown, folder, page, pages, breaks, ok);
    Print(doc, pdf, dpi, footer);
    return 0;
}
