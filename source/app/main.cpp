// Terrava start-up. Until the main window lands this shows a small window that
// says so and computes a single square with the volume formulas, so a user can
// already check a square by hand.

#include "VolumeCalculator.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <cmath>

namespace {

QString ZeroPointText(double z)
{
    return z < 0 ? QStringLiteral("无") : QString::number(z, 'g', 15);
}

class TSingleSquareWindow : public QWidget {
public:
    TSingleSquareWindow()
    {
        setWindowTitle(QStringLiteral("Terrava"));
        auto* layout = new QVBoxLayout(this);
        auto* note = new QLabel(QStringLiteral(
            "Terrava 的主窗口尚在建设中。\n在此可先按施工高度计算单个方格的零点与挖填方量。"));
        layout->addWidget(note);

        auto* form = new QFormLayout;
        side_ = NewSpin(20, 1, 1000);
        form->addRow(QStringLiteral("方格边长(m)"), side_);
        const char* names[] = {"A(左上)", "B(右上)", "C(右下)", "D(左下)"};
        for (int i = 0; i < 4; ++i) {
            heights_[i] = NewSpin(i == 0 ? -1 : 1, -10000, 10000);
            form->addRow(QStringLiteral("施工高度 ") + QString::fromUtf8(names[i]), heights_[i]);
        }
        mode_ = new QComboBox;
        mode_->addItems({QStringLiteral("四角棱柱法"), QStringLiteral("三角棱柱法(对角线 A–C)"),
                         QStringLiteral("三角棱柱法(对角线 B–D)")});
        connect(mode_, &QComboBox::currentIndexChanged, this, [this] { Recompute(); });
        form->addRow(QStringLiteral("计算方式"), mode_);
        layout->addLayout(form);

        result_ = new QLabel;
        result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(result_);
        Recompute();
    }

private:
    QDoubleSpinBox* NewSpin(double value, double lo, double hi)
    {
        auto* spin = new QDoubleSpinBox;
        spin->setRange(lo, hi);
        spin->setDecimals(3);
        spin->setValue(value);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { Recompute(); });
        return spin;
    }

    void Recompute()
    {
        if (!result_)
            return;
        TSquareCalcRec rec;
        rec.HA = heights_[0]->value();
        rec.HB = heights_[1]->value();
        rec.HC = heights_[2]->value();
        rec.HD = heights_[3]->value();
        rec.SideLength = side_->value();
        rec.CalcMode = mode_->currentIndex();
        ComputeSquareVolumes(rec);
        QString text = QStringLiteral("零点 AB(距A) %1   CB(距C) %2   CD(距C) %3   AD(距A) %4\n")
                           .arg(ZeroPointText(rec.ZeroPointAB), ZeroPointText(rec.ZeroPointCB),
                                ZeroPointText(rec.ZeroPointCD), ZeroPointText(rec.ZeroPointAD));
        if (rec.NoSolution)
            text += QStringLiteral("四角棱柱法不能计算此方格(鞍形或零点排列无解)，请改用三角棱柱法。");
        else
            text += QStringLiteral("挖方 %1 m³    填方 %2 m³")
                        .arg(std::fabs(rec.ExcavationPart), 0, 'f', 3)
                        .arg(rec.FillingPart, 0, 'f', 3);
        result_->setText(text);
    }

    QDoubleSpinBox* side_ = nullptr;
    std::array<QDoubleSpinBox*, 4> heights_{};
    QComboBox* mode_ = nullptr;
    QLabel* result_ = nullptr;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TSingleSquareWindow window;
    window.show();
    return app.exec();
}
