// The cost of the GPU model comparison to the document's own result: the latency of the selected
// model's background compile (Orvane Lark 1, the reference compiler beside the editor) from the
// request to its ResultDelivered, with "Compiler/CompareModels" on against the same with it off,
// measured in the same run on a realistic lighting shader through the real path: the compile
// controller, its worker lanes and the compilers as processes.
//
// Every edit is a new text (a comment changes), as typing gives, so with the comparison on each
// result starts four comparison compiles. The next edit comes after a pause, and the pause decides
// what the comparison is doing when it comes:
//   - none: at once, while the four compilers are being started (the edit cancels them);
//   - half: after half a compile, while they run (the edit cancels them);
//   - done: after the comparison has ended (with it off, as long as it took).
// Off and on alternate edit by edit, so a change of the machine's load falls on both alike. The
// clock starts with the edit's cancel, which with the comparison on also stops its compiles.
// Goal: the median latency with the comparison on at most 1.1 times that with it off, for every
// pause.
//
// Usage: bench_comparison [edits per pause and mode]   (default 60; settings and temporary files
// go to a throw-away folder)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "compile/compilercatalogue.h"
#include "compile/compileworker.h"
#include "compile/shadereditcontroller.h"
#include "benchsupport.h"

namespace
{
// A forward-lit surface as a game would ship it: a normal map, four point lights in a loop, a
// shadow map read with a small filter, specular with a branch, fog and a tone curve.
const char* const kLightingShader = R"(precision mediump float;

uniform sampler2D uAlbedo;
uniform sampler2D uNormalMap;
uniform sampler2D uShadowMap;
uniform sampler2D uSpecularMap;
uniform vec3 uLightPositions[4];
uniform vec3 uLightColours[4];
uniform float uLightRadii[4];
uniform vec3 uCameraPosition;
uniform vec3 uAmbient;
uniform vec3 uFogColour;
uniform float uFogDensity;
uniform float uShininess;
uniform float uExposure;
uniform vec2 uShadowTexel;

varying vec2 vTexCoord;
varying vec3 vWorldPosition;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec4 vShadowCoord;

vec3 PerturbedNormal(vec3 normal, vec3 tangent, vec2 uv)
{
    vec3 n = normalize(normal);
    vec3 t = normalize(tangent - n * dot(n, tangent));
    vec3 b = cross(n, t);
    vec3 mapped = texture2D(uNormalMap, uv).xyz * 2.0 - 1.0;
    return normalize(t * mapped.x + b * mapped.y + n * mapped.z);
}

float ShadowFactor(vec4 shadowCoord)
{
    vec3 coord = shadowCoord.xyz / shadowCoord.w;
    float lit = 0.0;
    for (int y = -1; y <= 1; y++)
    {
        for (int x = -1; x <= 1; x++)
        {
            vec2 offset = vec2(float(x), float(y)) * uShadowTexel;
            float depth = texture2D(uShadowMap, coord.xy + offset).r;
            lit += coord.z - 0.002 > depth ? 0.0 : 1.0;
        }
    }
    return lit / 9.0;
}

float Attenuation(float distance, float radius)
{
    float ratio = clamp(1.0 - pow(distance / radius, 4.0), 0.0, 1.0);
    return ratio * ratio / (distance * distance + 1.0);
}

vec3 ToneMap(vec3 colour)
{
    vec3 exposed = colour * uExposure;
    vec3 mapped = exposed / (exposed + vec3(1.0));
    return pow(mapped, vec3(1.0 / 2.2));
}

void main()
{
    vec4 albedo = texture2D(uAlbedo, vTexCoord);
    if (albedo.a < 0.1)
        discard;
    vec3 normal = PerturbedNormal(vNormal, vTangent, vTexCoord);
    vec3 toCamera = normalize(uCameraPosition - vWorldPosition);
    float specularMask = texture2D(uSpecularMap, vTexCoord).r;
    float shadow = ShadowFactor(vShadowCoord);

    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    for (int i = 0; i < 4; i++)
    {
        vec3 toLight = uLightPositions[i] - vWorldPosition;
        float distance = length(toLight);
        vec3 direction = toLight / distance;
        float attenuation = Attenuation(distance, uLightRadii[i]);
        float lambert = max(dot(normal, direction), 0.0);
        diffuse += uLightColours[i] * lambert * attenuation;
        if (lambert > 0.0)
        {
            vec3 halfway = normalize(direction + toCamera);
            float highlight = pow(max(dot(normal, halfway), 0.0), uShininess);
            specular += uLightColours[i] * highlight * attenuation * specularMask;
        }
    }

    vec3 colour = albedo.rgb * (uAmbient + diffuse * shadow) + specular * shadow;
    float distanceToCamera = length(uCameraPosition - vWorldPosition);
    float fog = 1.0 - exp(-uFogDensity * distanceToCamera * distanceToCamera);
    colour = mix(colour, uFogColour, clamp(fog, 0.0, 1.0));
    gl_FragColor = vec4(ToneMap(colour), albedo.a);
}
)";

struct SRun
{
    std::vector<double> Off;
    std::vector<double> On;
};

class CBench
{
public:
    explicit CBench(CShaderEditController& Controller) : m_Controller(Controller), m_Panel(MakePanelID("bench"))
    {
        m_Controller.OnPanelTypeChanged(m_Panel, eDocGLSLESFragment);
        m_Controller.OnPanelChanged(m_Panel);
    }
    ~CBench() { m_Controller.OnPanelClosed(m_Panel); }

    void SetCompare(bool bCompare)
    {
        Settings::SCompiler Compiler = m_Controller.GetCompilerSettings();
        Compiler.bCompareModels = bCompare;
        m_Controller.SetCompilerSettings(Compiler, Settings::eCompilerCompareModels);
    }

    // One edit: the panel's cancel and request, timed to the selected model's result. False when
    // no result came.
    bool Edit(double& dMs)
    {
        const QString Text = QString::fromUtf8(kLightingShader) + QStringLiteral("// edit %1\n").arg(++m_iEdit);
        QEventLoop Loop;
        bool bDelivered = false;
        const QMetaObject::Connection Done =
            QObject::connect(&m_Controller, &CShaderEditController::ResultDelivered, &Loop,
                             [this, &Loop, &bDelivered](const CORVTHash& PanelID, const SCompileResult&) {
                                 if (PanelID == m_Panel)
                                 {
                                     bDelivered = true;
                                     Loop.quit();
                                 }
                             });
        QTimer::singleShot(60000, &Loop, &QEventLoop::quit);
        QElapsedTimer Timer;
        Timer.start();
        m_Controller.OnCancelCompile(m_Panel);
        m_Controller.OnCompilePanel(m_Panel, Text, eDocGLSLESFragment, eCompileInvocationBackground);
        if (!bDelivered)
            Loop.exec();
        dMs = Timer.nsecsElapsed() / 1e6;
        QObject::disconnect(Done);
        return bDelivered;
    }

    // Lets the event loop run for a while, as the editor's does between two edits.
    static void Pause(double dMs)
    {
        if (dMs <= 0)
        {
            QCoreApplication::processEvents();
            return;
        }
        QEventLoop Loop;
        QTimer::singleShot(int(dMs + 0.5), &Loop, &QEventLoop::quit);
        Loop.exec();
    }

    // Waits until the comparison of the last text has ended; the time it took from now.
    double WaitForComparison()
    {
        QElapsedTimer Timer;
        Timer.start();
        if (m_Controller.GetComparisonJobCount() > 0)
        {
            // Woken by the comparison's own signals, idle in between as the editor is.
            QEventLoop Loop;
            const QMetaObject::Connection Changed =
                QObject::connect(&m_Controller, &CShaderEditController::ComparisonChanged, &Loop,
                                 [this, &Loop](const CORVTHash&, const SModelComparison&) {
                                     if (m_Controller.GetComparisonJobCount() == 0)
                                         Loop.quit();
                                 });
            QTimer::singleShot(60000, &Loop, &QEventLoop::quit);
            Loop.exec();
            QObject::disconnect(Changed);
        }
        return Timer.nsecsElapsed() / 1e6;
    }

    int ComparisonsDelivered() const { return m_iComparisons; }
    void CountComparisons()
    {
        QObject::connect(&m_Controller, &CShaderEditController::ComparisonDelivered, &m_Controller,
                         [this](const CORVTHash&, int, const SCompileResult&) { ++m_iComparisons; });
    }

private:
    CShaderEditController& m_Controller;
    CORVTHash m_Panel;
    int m_iEdit = 0;
    int m_iComparisons = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // Never the user's own settings or temporary files.
    QTemporaryDir Work;
    UseBenchHome(Work);
    QCoreApplication App(argc, argv);
    const int iEdits = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    const QString TempDir = Work.filePath(QStringLiteral("temp"));
    QDir().mkpath(TempDir);

    for (int i = 0; i < kCompilerCatalogueSize; ++i)
        if (!QFileInfo(QString::fromUtf8(GetDefaultCompilerPath(i).c_str())).isExecutable())
        {
            std::printf("no reference compiler at %s\n", GetDefaultCompilerPath(i).c_str());
            return 1;
        }

    CShaderEditController& Controller = *CShaderEditController::GetInstance();
    Settings::SCompiler Compiler = Controller.GetCompilerSettings();
    Compiler.CompilerSelection = 0;
    Compiler.TempDirectory = QFile::encodeName(TempDir + QLatin1Char('/')).constData();
    Controller.SetCompilerSettings(Compiler, Settings::eCompilerSelection | Settings::eCompilerTempDirectory);

    CBench Bench(Controller);
    Bench.CountComparisons();

    // Warm-up, and the lengths of a compile and of a comparison, which set the pauses.
    std::vector<double> Warm, Comparison;
    for (int i = 0; i < 10; ++i)
    {
        double dMs = 0;
        Bench.SetCompare(i % 2 == 1);
        if (!Bench.Edit(dMs))
        {
            std::printf("no result within 60 s\n");
            return 1;
        }
        Warm.push_back(dMs);
        if (i % 2 == 1)
            Comparison.push_back(Bench.WaitForComparison());
    }
    const double dCompile = Median(Warm);
    const double dComparison = Median(Comparison);
    std::printf("model comparison: the selected model's background compile (Lark 1, %d-line lighting shader)\n",
                int(QString::fromUtf8(kLightingShader).count(QLatin1Char('\n'))));
    std::printf("  a compile takes about %.1f ms, the four-model comparison after it about %.1f ms\n", dCompile,
                dComparison);

    struct SPause
    {
        const char* pName;
        double dMs; // < 0: until the comparison has ended
    };
    const SPause Pauses[] = {{"none (edit while the comparisons start)", 0.0},
                             {"half a compile (edit while they run)", dCompile / 2},
                             {"done (edit after the comparison ended)", -1.0}};
    bool bMet = true;
    std::printf("  %-42s %12s %12s %8s\n", "pause before the next edit", "off (ms)", "on (ms)", "on/off");
    for (const SPause& Pause : Pauses)
    {
        SRun Run;
        for (int i = 0; i < 2 * iEdits; ++i)
        {
            const bool bOn = i % 2 == 1;
            Bench.SetCompare(bOn);
            double dMs = 0;
            if (!Bench.Edit(dMs))
            {
                std::printf("no result within 60 s\n");
                return 1;
            }
            (bOn ? Run.On : Run.Off).push_back(dMs);
            // The same pause after both; with it off, "done" pauses as long as a comparison takes.
            if (Pause.dMs >= 0)
                CBench::Pause(Pause.dMs);
            else if (bOn)
                Bench.WaitForComparison();
            else
                CBench::Pause(dComparison);
        }
        const double dOff = Median(Run.Off);
        const double dOn = Median(Run.On);
        const double dRatio = dOn / dOff;
        bMet = bMet && dRatio <= 1.1;
        std::printf("  %-42s %12.3f %12.3f %8.3f\n", Pause.pName, dOff, dOn, dRatio);
    }
    Bench.WaitForComparison();
    std::printf("  comparison results delivered in the run: %d\n", Bench.ComparisonsDelivered());
    std::printf("  goal: on/off <= 1.1 for every pause: %s\n", bMet ? "met" : "NOT met");
    return bMet ? 0 : 1;
}
