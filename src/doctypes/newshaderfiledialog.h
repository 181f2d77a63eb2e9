#pragma once
// CNewShaderFileDialog: lets the user pick the type of a new, empty document from a tree of the
// document families with a picture, the name and a description of the selected type beside it.
// Choosing a type (OK or a double-click on a type) emits NewFile once; Cancel emits nothing.
// Every opening starts with plain text selected.

#include <QDialog>
#include <QMap>
#include <QPair>
#include <QPixmap>
#include <QIcon>

#include "doctypes/doctypecatalogue.h"

class QTreeWidgetItem;
namespace Ui
{
class NewShaderFileDialog;
}

class CNewShaderFileDialog : public QDialog
{
    Q_OBJECT

public:
    // FamilyTree is the controller's family tree (CShaderEditController); it is copied.
    explicit CNewShaderFileDialog(const DocTypeFamilyTree& FamilyTree, QWidget* pParent = nullptr);
    ~CNewShaderFileDialog() override;

    // The resource path of the large picture shown for a type (plain text's for types without one).
    static QString LargeIconPath(EShaderDocType eType);
    // The resource path of the small tree icon of a type; empty for plain text and OpenCL.
    static QString SmallIconPath(EShaderDocType eType);

signals:
    void NewFile(EShaderDocType eType);

public slots:
    void OnFileCategoryChanged(QTreeWidgetItem* pItem);
    void OnTypeDoubleClicked(QTreeWidgetItem* pItem);
    void OnNewFile();

private:
    Ui::NewShaderFileDialog* m_pUi;
    DocTypeFamilyTree m_FamilyTree;
    QMap<EShaderDocType, QPair<QIcon, QPixmap>> m_Icons;
    QMap<EShaderDocType, QString> m_Descriptions;
};
