// The new-file dialog: the category tree, the picture, title and description of the selected type,
// and when NewFile is (and is not) emitted. The test links its own pictures under the dialog's
// resource paths, one colour per picture, so the picture shown can be told apart.

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include "doctypes/doctypecatalogue.h"
#include "doctypes/newshaderfiledialog.h"

namespace
{
// Finds a type by its text at any depth and skips top-level items. The parent check matters for
// "Plain Text", which names both a category and the type inside it. Returns null when no nested
// item matches.
QTreeWidgetItem* FindType(QTreeWidget* pTree, const QString& Name)
{
    const QList<QTreeWidgetItem*> Items = pTree->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* pItem : Items)
        if (pItem->parent())
            return pItem;
    return nullptr;
}

// Without Qt::MatchRecursive the search covers top-level items alone, so "Plain Text" gives the
// category here and the type in FindType.
QTreeWidgetItem* FindCategory(QTreeWidget* pTree, const QString& Name)
{
    const QList<QTreeWidgetItem*> Items = pTree->findItems(Name, Qt::MatchExactly);
    return Items.isEmpty() ? nullptr : Items.first();
}

// Whether an icon shows anything: types without a tree icon carry a transparent one.
bool HasPicture(const QIcon& Icon)
{
    // A null icon gives an empty image, the loops do not run and the answer is false, the same as
    // for a fully transparent picture.
    const QImage Image = Icon.pixmap(16, 16).toImage();
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (qAlpha(Image.pixel(x, y)) != 0)
                return true;
    return false;
}

QImage PictureOf(const QLabel* pLabel)
{
    // Image comparison also takes the pixel format into account, so this and Resource convert to
    // the same one. Otherwise equal pictures could differ just by how they were stored.
    return pLabel->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Resource(const QString& Path)
{
    return QImage(Path).convertToFormat(QImage::Format_RGB32);
}
} // namespace

// Drives a real dialog through its widgets and listens to its NewFile signal. Qt Test calls init()
// before and cleanup() after each test function, and again for each data row, so no selection or
// closed state carries over. The tests read what the tree, labels and picture show, then act by
// setting the current item or by mouse events.
class CNewFileDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void treeOfFamilies();
    void opensWithPlainText();
    void selectingShowsType_data();
    void selectingShowsType();
    void doubleClicks();
    void okEmitsCurrentType();
    void cancelEmitsNothing();

private:
    void DoubleClick(QTreeWidgetItem* pItem);

    // Lives as long as the test object, and so outlasts each dialog built from its family tree.
    CDocTypeCatalogue m_Catalogue;
    CNewShaderFileDialog* m_pDialog = nullptr;
    // This and the labels below belong to the dialog. init() looks them up anew, and they must not
    // be used once cleanup() has deleted it.
    QTreeWidget* m_pTree = nullptr;
    QLabel* m_pIcon = nullptr;
    QLabel* m_pTitle = nullptr;
    QLabel* m_pDesc = nullptr;
};

void CNewFileDialogTest::init()
{
    m_pDialog = new CNewShaderFileDialog(m_Catalogue.GetFamilyTree());
    m_pDialog->show();
    // The window has to be on screen before item rectangles and simulated mouse events can be
    // relied on.
    QVERIFY(QTest::qWaitForWindowExposed(m_pDialog));
    m_pTree = m_pDialog->findChild<QTreeWidget*>("FileTypeTree");
    m_pIcon = m_pDialog->findChild<QLabel*>("FileTypeIcon");
    m_pTitle = m_pDialog->findChild<QLabel*>("FileTypeTitle");
    m_pDesc = m_pDialog->findChild<QLabel*>("FileTypeDesc");
    // Lookup is by object name, so renaming a widget in the dialog fails here, and Qt Test then
    // skips the test function instead of running it with null pointers.
    QVERIFY(m_pTree && m_pIcon && m_pTitle && m_pDesc);
}

void CNewFileDialogTest::cleanup()
{
    // The dialog has no parent, so the test owns it. Accepting or cancelling just hides it, which
    // lets tests read result() afterwards.
    delete m_pDialog;
    m_pDialog = nullptr;
}

void CNewFileDialogTest::DoubleClick(QTreeWidgetItem* pItem)
{
    // A failure returns from this helper alone. The calling test is marked as failed but carries
    // on with its next line.
    QVERIFY(pItem);
    m_pTree->scrollToItem(pItem); // a double-click on a category folds it
    // The rectangle is in viewport coordinates and depends on the scroll position, hence scrolling
    // first and sending the events to the viewport rather than to the tree.
    const QPoint Centre = m_pTree->visualItemRect(pItem).center();
    QTest::mouseClick(m_pTree->viewport(), Qt::LeftButton, {}, Centre);
    QTest::mouseDClick(m_pTree->viewport(), Qt::LeftButton, {}, Centre);
}

void CNewFileDialogTest::treeOfFamilies()
{
    QCOMPARE(m_pDialog->objectName(), QStringLiteral("NewShaderFileDialog"));
    QCOMPARE(m_pDialog->windowTitle(), QStringLiteral("New File"));
    QCOMPARE(m_pDialog->width(), 600);
    QStringList Shape;
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i)
    {
        const QTreeWidgetItem* pCategory = m_pTree->topLevelItem(i);
        QVERIFY(pCategory->isExpanded());
        // Exactly this flag means that a category responds but cannot be selected.
        QCOMPARE(pCategory->flags(), Qt::ItemIsEnabled);
        QStringList Types;
        for (int j = 0; j < pCategory->childCount(); ++j)
        {
            const QTreeWidgetItem* pType = pCategory->child(j);
            // Builds entries such as "GLSL Vertex Shader:4+icon". The number is the type kept
            // under Qt::UserRole, while on a category the same role holds the family mask.
            Types.append(QStringLiteral("%1:%2%3")
                             .arg(pType->text(0))
                             .arg(pType->data(0, Qt::UserRole).toUInt())
                             .arg(HasPicture(pType->icon(0)) ? "+icon" : ""));
        }
        Shape.append(QStringLiteral("%1(%2)=").arg(pCategory->text(0)).arg(pCategory->data(0, Qt::UserRole).toUInt()) +
                     Types.join(", "));
    }
    // Plain Text and OpenCL Kernel are the two types without a visible icon.
    QCOMPARE(Shape, (QStringList{"Plain Text(0)=Plain Text:0",
                                 "GLSL:ES(3)=GLSL:ES Vertex Shader:1+icon, GLSL:ES Fragment Shader:2+icon, "
                                 "Orvane Effect File (GLSL:ES):16+icon",
                                 "GLSL(12)=GLSL Vertex Shader:4+icon, GLSL Fragment Shader:8+icon, "
                                 "Orvane Effect File (GLSL):32+icon",
                                 "HLSL(960)=HLSL Vertex Shader:64+icon, HLSL Fragment Shader:128+icon, "
                                 "HLSL Geometry Shader:256+icon, HLSL FX File:512+icon",
                                 "OpenCL(1024)=OpenCL Kernel:1024"}));
}

void CNewFileDialogTest::opensWithPlainText()
{
    QVERIFY(m_pTree->currentItem());
    QCOMPARE(m_pTree->currentItem()->text(0), QStringLiteral("Plain Text"));
    // The text alone would also fit the category of the same name. Having a parent proves that the
    // type itself is current.
    QVERIFY(m_pTree->currentItem()->parent());
    QCOMPARE(m_pTitle->text(), QStringLiteral("Plain Text"));
    QCOMPARE(m_pDesc->text(), QStringLiteral("A plain text file."));
    QCOMPARE(PictureOf(m_pIcon), Resource(":/ShaderEditComponent/Icons/newfile_plaintext_48.png"));
}

void CNewFileDialogTest::selectingShowsType_data()
{
    // Picture holds just a file name, and the test adds the resource folder in front of it.
    QTest::addColumn<QString>("Type");
    QTest::addColumn<QString>("Picture");
    QTest::addColumn<QString>("Description");
    QTest::newRow("effect for GLSL:ES")
        << "Orvane Effect File (GLSL:ES)"
        << "newfile_gles_fx_48.png"
        << "A basic template for a Orvane Effect file for use with OpenGL:ES 2.0 and OpenGL:ES 3.0.\n\n"
           "Background compiling is enabled for this type.";
    QTest::newRow("OpenCL shows the plain-text picture") << "OpenCL Kernel"
                                                         << "newfile_plaintext_48.png"
                                                         << "A blank OpenCL kernel for general-purpose computing.";
    QTest::newRow("HLSL geometry") << "HLSL Geometry Shader"
                                   << "newfile_hlsl_gs_48.png"
                                   << "A blank geometry shader for use with Microsoft DirectX.";
}

void CNewFileDialogTest::selectingShowsType()
{
    QFETCH(QString, Type);
    QFETCH(QString, Picture);
    QFETCH(QString, Description);
    // Changes the current item without a mouse, so the labels have to follow the tree's current
    // item and not clicks.
    m_pTree->setCurrentItem(FindType(m_pTree, Type));
    QCOMPARE(m_pTitle->text(), Type);
    QCOMPARE(m_pDesc->text(), Description);
    QCOMPARE(PictureOf(m_pIcon), Resource(":/ShaderEditComponent/Icons/" + Picture));
    // Two images that fail to load compare equal, so the check above could pass with no pictures
    // at all. Requiring a difference from another picture rules that out.
    QVERIFY(PictureOf(m_pIcon) != Resource(":/ShaderEditComponent/Icons/newfile_gl_vs_48.png"));
}

void CNewFileDialogTest::doubleClicks()
{
    // The spy records from its creation on and is not cleared between the two halves of this test,
    // so its count is a running total.
    QSignalSpy Spy(m_pDialog, &CNewShaderFileDialog::NewFile);
    const QString Title = m_pTitle->text();
    DoubleClick(FindCategory(m_pTree, "HLSL"));
    QCOMPARE(Spy.count(), 0);
    QVERIFY(m_pDialog->isVisible());
    QCOMPARE(m_pTitle->text(), Title); // a category leaves the labels as they were
    // Ok is disabled while a category is current, so there is no type that could be emitted.
    QVERIFY(!m_pDialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());

    DoubleClick(FindType(m_pTree, "HLSL Geometry Shader"));
    // One emission in total, although the helper sends a single click before the double-click: the
    // single click must not create a file.
    QCOMPARE(Spy.count(), 1);
    // The first index picks the emission, the second its argument.
    QCOMPARE(Spy.at(0).at(0).value<EShaderDocType>(), eDocHLSLGeometry);
    QVERIFY(!m_pDialog->isVisible());
    QCOMPARE(m_pDialog->result(), int(QDialog::Accepted));
}

void CNewFileDialogTest::okEmitsCurrentType()
{
    QSignalSpy Spy(m_pDialog, &CNewShaderFileDialog::NewFile);
    // The desktop type (8) shares "Fragment Shader" with the GLSL:ES one (2), so a mix-up of
    // families would show in the emitted value.
    m_pTree->setCurrentItem(FindType(m_pTree, "GLSL Fragment Shader"));
    QPushButton* pOk = m_pDialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    QVERIFY(pOk->isEnabled());
    QTest::mouseClick(pOk, Qt::LeftButton);
    QCOMPARE(Spy.count(), 1);
    QCOMPARE(Spy.at(0).at(0).value<EShaderDocType>(), eDocGLSLFragment);
    QCOMPARE(m_pDialog->result(), int(QDialog::Accepted));
}

void CNewFileDialogTest::cancelEmitsNothing()
{
    QSignalSpy Spy(m_pDialog, &CNewShaderFileDialog::NewFile);
    // A valid type is selected first, so the missing signal is down to Cancel and not to an empty
    // selection.
    m_pTree->setCurrentItem(FindType(m_pTree, "OpenCL Kernel"));
    QTest::mouseClick(m_pDialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    QCOMPARE(Spy.count(), 0);
    // Needed alongside the result check, because Rejected is 0, which is also what a dialog
    // reports before it has been closed.
    QVERIFY(!m_pDialog->isVisible());
    QCOMPARE(m_pDialog->result(), int(QDialog::Rejected));
}

// Widgets need an application object, which this macro creates before running the tests.
QTEST_MAIN(CNewFileDialogTest)
#include "tst_doctypes_newfiledialog.moc"
