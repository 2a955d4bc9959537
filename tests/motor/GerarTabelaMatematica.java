// Writes matematica_tabela.inc: arguments and the results Java's StrictMath gives for them, as bit
// patterns, for the engine's own sine, cosine, atan2 and power to be checked against.
// Run from tests/motor: java GerarTabelaMatematica.java > matematica_tabela.inc
// With "--aleatorios N": N random records, binary, for conferir_matematica (see its source).
import java.io.BufferedOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;

public class GerarTabelaMatematica {
    static final List<String> linhas = new ArrayList<>();

    static String hex(double v) {
        return String.format("0x%016XULL", Double.doubleToRawLongBits(v));
    }

    static void caso(String funcao, double a, double b, double esperado) {
        linhas.add("    {Funcao::" + funcao + ", " + hex(a) + ", " + hex(b) + ", " + hex(esperado) + "},");
    }

    // Each record: eleven little-endian doubles, x, sin x, cos x (x within ±8), u, 3^u, y, x', atan2(y, x'),
    // h, sin h, cos h (h of any magnitude from 2^-1000 to 2^1000).
    static void aleatorios(int quantos) throws IOException {
        Random sorteio = new Random(99);
        DataOutputStream saida = new DataOutputStream(new BufferedOutputStream(System.out, 1 << 16));
        for (int i = 0; i < quantos; ++i) {
            double x = (sorteio.nextDouble() * 2 - 1) * 8;
            double u = sorteio.nextDouble();
            double y = sorteio.nextGaussian() * 100;
            double x2 = sorteio.nextGaussian() * 100;
            double h = Math.scalb(sorteio.nextDouble() + 1, sorteio.nextInt(2000) - 1000);
            double[] registro = {x, StrictMath.sin(x), StrictMath.cos(x), u, StrictMath.pow(3, u), y, x2,
                StrictMath.atan2(y, x2), h, StrictMath.sin(h), StrictMath.cos(h)};
            for (double v : registro)
                saida.writeLong(Long.reverseBytes(Double.doubleToRawLongBits(v)));
        }
        saida.flush();
    }

    public static void main(String[] args) throws IOException {
        if (args.length == 2 && args[0].equals("--aleatorios")) {
            aleatorios(Integer.parseInt(args[1]));
            return;
        }
        Random sorteio = new Random(20240);
        double quartoPi = Math.PI / 4;
        double[] especiais = {0.0, -0.0, Double.MIN_VALUE, -Double.MIN_VALUE, Double.MIN_NORMAL, 1e-300,
            0x1p-28, 0x1p-27, 0.29, 0.31, 0.78, 0.79, quartoPi, -quartoPi, Math.nextUp(quartoPi),
            Math.nextDown(quartoPi), Math.PI / 2, -Math.PI / 2, 3 * quartoPi, Math.PI, -Math.PI, 2 * Math.PI,
            823549.0, 823551.0, 0x1p20 * Math.PI, 1e6, 1e9, 1e15, 1e22, -1e22, 0x1p60, 1e100, 1e200, 1e300,
            6381956970095103.0 * 0x1p797, Double.MAX_VALUE, -Double.MAX_VALUE, Double.POSITIVE_INFINITY,
            Double.NEGATIVE_INFINITY, Double.NaN};
        for (double x : especiais) {
            caso("seno", x, 0, StrictMath.sin(x));
            caso("cosseno", x, 0, StrictMath.cos(x));
        }
        for (int n = 1; n <= 40; ++n) {  // near the multiples of π/2, where the reduction cancels most
            double x = n * (Math.PI / 2);
            for (double v : new double[] {x, Math.nextUp(x), -x}) {
                caso("seno", v, 0, StrictMath.sin(v));
                caso("cosseno", v, 0, StrictMath.cos(v));
            }
        }
        for (int i = 0; i < 300; ++i) {
            double x = (sorteio.nextDouble() * 2 - 1) * 2 * Math.PI;
            double enorme = Math.scalb(sorteio.nextDouble() + 1, sorteio.nextInt(1023)) * (i % 2 == 0 ? 1 : -1);
            caso("seno", x, 0, StrictMath.sin(x));
            caso("cosseno", x, 0, StrictMath.cos(x));
            caso("seno", enorme, 0, StrictMath.sin(enorme));
            caso("cosseno", enorme, 0, StrictMath.cos(enorme));
        }

        double[] eixo = {0.0, -0.0, 1.0, -1.0, 3.0, -3.0, Double.MIN_VALUE, 1e300, -1e300,
            Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.NaN};
        for (double y : eixo)
            for (double x : eixo)
                caso("arcoTangente2", y, x, StrictMath.atan2(y, x));
        for (int y = -12; y <= 12; ++y)  // integer steps, as between pixels; 45° and 135° among them
            for (int x = -12; x <= 12; ++x)
                caso("arcoTangente2", y, x, StrictMath.atan2(y, x));
        for (int i = 0; i < 300; ++i) {
            double y = sorteio.nextGaussian() * Math.pow(10, sorteio.nextInt(9) - 4);
            double x = sorteio.nextGaussian() * Math.pow(10, sorteio.nextInt(9) - 4);
            caso("arcoTangente2", y, x, StrictMath.atan2(y, x));
        }

        double[][] potencias = {{3, 0}, {3, -0.0}, {Double.NaN, 0}, {1, Double.NaN}, {Double.NaN, 1},
            {2, 0.5}, {-0.0, 0.5}, {-4, 0.5}, {Double.NEGATIVE_INFINITY, 0.5}, {2, 2}, {-3, 3}, {-3, 4},
            {-8, 1.0 / 3}, {0.0, -1}, {-0.0, -1}, {-0.0, -2}, {-0.0, 3}, {0.0, Double.NEGATIVE_INFINITY},
            {1, Double.POSITIVE_INFINITY}, {-1, Double.POSITIVE_INFINITY}, {-1, 1e300}, {-1, 3},
            {0.5, Double.POSITIVE_INFINITY}, {0.5, Double.NEGATIVE_INFINITY}, {2, Double.POSITIVE_INFINITY},
            {Double.POSITIVE_INFINITY, -2}, {Double.NEGATIVE_INFINITY, 3}, {Double.NEGATIVE_INFINITY, 2},
            {10, 308}, {10, 309}, {10, -323}, {10, -330}, {2, 1023.9999999}, {2, 1024}, {2, -1074},
            {2, -1074.5}, {2, -1075}, {0.5, 1075}, {Double.MIN_VALUE, 0.5}, {Double.MIN_VALUE, -0.01},
            {1.0000001, 3e9}, {0.9999999, 3e9}, {1.0000000001, 1e20}, {3, 1e-300}, {-2, 0x1p60},
            {-2, 0x1p52 + 1}, {Math.E, 1}, {1.5, 0.5}, {3, 0.5}};
        for (double[] p : potencias)
            caso("potencia", p[0], p[1], StrictMath.pow(p[0], p[1]));
        for (int i = 0; i < 300; ++i) {
            double u = sorteio.nextDouble();  // the orientation plan's radii: 3^u
            caso("potencia", 3, u, StrictMath.pow(3, u));
            double x = Math.scalb(sorteio.nextDouble() + 0.5, sorteio.nextInt(200) - 100);
            double y = sorteio.nextGaussian() * 8;
            caso("potencia", x, y, StrictMath.pow(x, y));
        }

        System.out.println("// Generated by GerarTabelaMatematica.java (JDK " + System.getProperty("java.version")
            + ", StrictMath); do not edit.");
        linhas.forEach(System.out::println);
    }
}
