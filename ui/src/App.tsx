import logoUrl from './screens/logo';

export default function App() {
  return (
    <div className="flex h-screen items-center justify-center gap-3">
      <img src={logoUrl} alt="" className="h-8 w-8" />
      <span className="text-lg font-semibold">Kestle Pendrel</span>
    </div>
  );
}
